// Any settings file must load without crashing, and whatever loads must survive a round trip.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/settings_codec.hpp"
#include "util/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!skrivo::utf8::is_valid(text)) return 0;
  auto content = skrivo::parse_settings(text);
  if (!content) return 0;
  const skrivo::Settings settings =
      skrivo::settings_from_file(std::move(*content), skrivo::Settings{});
  auto again = skrivo::parse_settings(skrivo::format_settings(settings));
  if (!again || skrivo::settings_from_file(std::move(*again), skrivo::Settings{}) != settings)
    std::abort();
  return 0;
}

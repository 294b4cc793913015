// The rules every selection, clipboard block and application name goes through: any bytes give
// well-formed UTF-8 within the limits, and a cut never splits a character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "capture/app_name_rules.hpp"
#include "capture/clipboard_rules.hpp"
#include "capture/selection_text.hpp"
#include "capture/terminal_windows.hpp"
#include "capture/utf16_text.hpp"
#include "util/utf8.hpp"

namespace {

void check_utf8(std::string_view text) {
  if (!skrivo::utf8::is_valid(text)) std::abort();
}

void check_name(const std::optional<std::string>& name) {
  if (!name) return;
  check_utf8(*name);
  if (name->empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t limit = static_cast<std::size_t>(data[0]) * 16 + data[1] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  // Outside bytes made valid: unchanged when they already were.
  const std::string valid = skrivo::utf8::make_valid(bytes);
  check_utf8(valid);
  if (skrivo::utf8::is_valid(bytes) && valid != bytes) std::abort();

  const std::string cut = skrivo::cut_to_utf16_units(valid, limit);
  check_utf8(cut);
  if (skrivo::utf8::utf16_length(cut) > limit || valid.compare(0, cut.size(), cut) != 0)
    std::abort();
  if (skrivo::utf8::utf16_length(valid) <= limit && cut != valid) std::abort();

  if (auto paragraph = skrivo::paragraph_context(valid)) {
    check_utf8(*paragraph);
    if (skrivo::utf8::utf16_length(*paragraph) > skrivo::kParagraphUnits ||
        skrivo::is_blank(*paragraph)) {
      std::abort();
    }
  }
  if (auto around = skrivo::paragraph_in_whole_text(bytes, limit)) {
    check_utf8(*around);
    if (skrivo::utf8::utf16_length(*around) > skrivo::kParagraphUnits) std::abort();
  }
  (void)skrivo::is_terminal_window(skrivo::WindowSystem::x11, bytes);
  (void)skrivo::is_terminal_window(skrivo::WindowSystem::windows, bytes);

  // The same bytes as a clipboard block and as UTF-16 names.
  const auto block = std::as_bytes(std::span(bytes.data(), bytes.size()));
  const std::u16string units = skrivo::clipboard_text_units(block);
  if (units.size() > bytes.size() / 2 || units.find(u'\0') != std::u16string::npos) std::abort();
  check_utf8(skrivo::utf16_to_utf8_lossy(units));
  if (skrivo::until_nul(units) != units) std::abort();

  const auto description = skrivo::app_name_from_description(units);
  check_name(description);
  if (description && skrivo::utf8::trim_white_space(*description) != *description) std::abort();
  check_name(skrivo::app_name_from_image_path(units));
  return 0;
}

#include "default_background.hpp"

#include <cstdint>
#include <string>

namespace skrivo::webview2_standin {

std::optional<COREWEBVIEW2_COLOR> parse_default_background(std::wstring_view text) {
  if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X'))
    text.remove_prefix(2);
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (wchar_t digit : text) {
    unsigned nibble = 0;
    if (digit >= L'0' && digit <= L'9') {
      nibble = static_cast<unsigned>(digit - L'0');
    } else if (digit >= L'a' && digit <= L'f') {
      nibble = static_cast<unsigned>(digit - L'a' + 10);
    } else if (digit >= L'A' && digit <= L'F') {
      nibble = static_cast<unsigned>(digit - L'A' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4) | nibble;
  }
  const auto byte = [value](int shift) { return static_cast<BYTE>((value >> shift) & 0xFF); };
  const COREWEBVIEW2_COLOR colour{byte(24), byte(16), byte(8), byte(0)};
  if (colour.A != 0 && colour.A != 255) return std::nullopt;
  return colour;
}

COREWEBVIEW2_COLOR initial_background() {
  wchar_t value[32];
  const DWORD length = GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", value, 32);
  if (length > 0 && length < 32) {
    if (auto colour = parse_default_background(std::wstring_view(value, length))) return *colour;
  }
  return COREWEBVIEW2_COLOR{255, 255, 255, 255};
}

}  // namespace skrivo::webview2_standin

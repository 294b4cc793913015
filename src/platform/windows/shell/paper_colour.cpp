#include "paper_colour.hpp"

#include <cwchar>

namespace skrivo::windows_platform {

bool dark_theme_chosen() {
  DWORD light = 1;
  DWORD size = sizeof light;
  if (RegGetValueW(
          HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
          L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) != ERROR_SUCCESS) {
    return false;
  }
  return light == 0;
}

PageColour paper_colour() {
  return page_background(dark_theme_chosen());
}

std::wstring engine_background_value(const PageColour& colour) {
  wchar_t text[9];
  std::swprintf(text, sizeof text / sizeof text[0], L"FF%02X%02X%02X", colour.red, colour.green,
                colour.blue);
  return text;
}

}  // namespace skrivo::windows_platform

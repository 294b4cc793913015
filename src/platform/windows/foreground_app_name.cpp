#include "foreground_app_name.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "capture/app_name_rules.hpp"

namespace skrivo::windows_platform {
namespace {

std::u16string_view units_of(const wchar_t* text, std::size_t count) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  return {reinterpret_cast<const char16_t*>(text), count};
}

std::optional<std::string> file_description(const std::wstring& image_path) {
  const DWORD size = GetFileVersionInfoSizeW(image_path.c_str(), nullptr);
  if (size == 0) return std::nullopt;
  std::vector<std::byte> resource(size);
  if (!GetFileVersionInfoW(image_path.c_str(), 0, size, resource.data())) return std::nullopt;

  void* translations = nullptr;
  UINT translations_size = 0;
  if (!VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation", &translations,
                      &translations_size) ||
      translations == nullptr || translations_size < 4) {
    return std::nullopt;
  }
  WORD first[2] = {};
  std::memcpy(first, translations, sizeof first);
  const std::u16string key = file_description_key(first[0], first[1]);
  const std::wstring wide_key(key.begin(), key.end());

  void* value = nullptr;
  UINT value_units = 0;
  if (!VerQueryValueW(resource.data(), wide_key.c_str(), &value, &value_units) ||
      value == nullptr || value_units == 0) {
    return std::nullopt;
  }
  return app_name_from_description(units_of(static_cast<const wchar_t*>(value), value_units));
}

}  // namespace

std::optional<std::string> app_name_of_image(const std::wstring& image_path) {
  if (std::optional<std::string> described = file_description(image_path)) return described;
  return app_name_from_image_path(units_of(image_path.data(), image_path.size()));
}

std::optional<std::string> read_app_name() {
  DWORD process_id = 0;
  if (HWND front = GetForegroundWindow(); front != nullptr)
    GetWindowThreadProcessId(front, &process_id);
  if (process_id == 0 || process_id == GetCurrentProcessId()) return std::nullopt;

  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (process == nullptr) return std::nullopt;
  std::wstring path(kImagePathUnits, L'\0');
  DWORD units = kImagePathUnits;
  const BOOL queried = QueryFullProcessImageNameW(process, 0, path.data(), &units);
  CloseHandle(process);
  if (!queried) return std::nullopt;
  path.resize(units);
  return app_name_of_image(path);
}

}  // namespace skrivo::windows_platform

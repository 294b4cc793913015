#include "wide_text.hpp"

#include <climits>

namespace skrivo::windows_platform {

Result<std::wstring> to_wide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return fail("text too long");
  const int size = static_cast<int>(utf8.size());
  const int needed =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (needed <= 0) return fail("text is not valid UTF-8");
  std::wstring out(static_cast<std::size_t>(needed), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, out.data(), needed) !=
      needed) {
    return fail("text is not valid UTF-8");
  }
  return out;
}

Result<std::string> to_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  if (utf16.size() > INT_MAX / 4) return fail("text too long");
  const int size = static_cast<int>(utf16.size());
  const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr,
                                         0, nullptr, nullptr);
  if (needed <= 0) return fail("text is not valid UTF-16");
  std::string out(static_cast<std::size_t>(needed), '\0');
  if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, out.data(), needed,
                          nullptr, nullptr) != needed) {
    return fail("text is not valid UTF-16");
  }
  return out;
}

std::string system_text(DWORD error) {
  wchar_t* buffer = nullptr;
  // WinHTTP's codes (12000 and up) live in winhttp.dll's message table, not the system's.
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE source = nullptr;
  if (error >= 12000 && error < 12200) {
    source = GetModuleHandleW(L"winhttp.dll");
    if (source) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  }
  const DWORD length =
      FormatMessageW(flags, source, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer ? std::wstring(buffer, length) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  auto utf8 = to_utf8(text);
  if (text.empty() || !utf8) return "system error " + std::to_string(error);
  return *utf8;
}

std::string last_error_text() {
  return system_text(GetLastError());
}

}  // namespace skrivo::windows_platform

#pragma once
// UTF-8 (the core's text) and UTF-16 (the Win32 calls' text) meet here and nowhere else.

#include <windows.h>

#include <string>
#include <string_view>

#include "util/result.hpp"

namespace skrivo::windows_platform {

// Fails on ill-formed UTF-8 rather than putting U+FFFD in its place.
Result<std::wstring> to_wide(std::string_view utf8);

// Fails on ill-formed UTF-16 (a lone surrogate) rather than putting U+FFFD in its place.
Result<std::string> to_utf8(std::wstring_view utf16);

// The system's text for an error code (GetLastError, a WinHTTP code), in UTF-8, without the
// trailing line break; the number itself when the system has no text for it.
std::string system_text(DWORD error);

// The text of GetLastError() as it stands.
std::string last_error_text();

}  // namespace skrivo::windows_platform

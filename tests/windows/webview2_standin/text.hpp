// Text between the program (UTF-16, CoTaskMemAlloc'd results) and the connection (UTF-8).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <string>
#include <string_view>

namespace skrivo::webview2_standin {

std::string to_utf8(std::wstring_view text);
std::wstring to_wide(std::string_view text);
// A null argument reads as empty, as the runtime treats it.
std::string to_utf8(LPCWSTR text);

// Hands text to the caller, who frees it with CoTaskMemFree.
HRESULT hand_out(std::wstring_view text, LPWSTR* out);

}  // namespace skrivo::webview2_standin

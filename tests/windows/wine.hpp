#pragma once
// Whether the suite runs under Wine, where some calls are missing; a step skipped for that
// reason says so in the output.

#include <windows.h>

#include <iostream>
#include <string_view>

namespace skrivo::windows_testing {

inline bool running_under_wine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

inline void note_wine_gap(std::string_view what) {
  std::cout << "[ WINE     ] skipped: " << what << '\n';
}

}  // namespace skrivo::windows_testing

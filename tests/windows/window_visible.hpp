#pragma once
// Whether a window the tests look for is there and shown.

#include <windows.h>

namespace skrivo::windows_testing {

inline bool visible(HWND window) {
  return window && IsWindowVisible(window);
}

}  // namespace skrivo::windows_testing

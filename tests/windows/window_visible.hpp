#pragma once
// Whether a window the tests look for is there and shown: mapped, and neither cloaked nor a
// layered window at alpha 0, as the card is while it waits out of sight for the next press.

#include <windows.h>

#include <dwmapi.h>

namespace skrivo::windows_testing {

inline bool visible(HWND window) {
  if (!window || !IsWindowVisible(window)) return false;
  DWORD cloaked = 0;
  if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) &&
      cloaked != 0)
    return false;
  BYTE alpha = 255;
  DWORD flags = 0;
  if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYERED) != 0 &&
      GetLayeredWindowAttributes(window, nullptr, &alpha, &flags) && (flags & LWA_ALPHA) != 0 &&
      alpha == 0)
    return false;
  return true;
}

}  // namespace skrivo::windows_testing

#include "window_styles.hpp"

#include <windows.h>

#include <algorithm>

namespace skrivo::windows_platform {

WindowStyles styles_for(const platform::WindowLook& look) {
  if (look.framed) return {WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, WS_EX_APPWINDOW, false};
  return {WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, true};
}

Rect centred_in(const Rect& area, double width, double height) {
  const double x = area.x + std::max(0.0, (area.width - width) / 2);
  const double y = area.y + std::max(0.0, (area.height - height) / 2);
  return Rect{x, y, width, height};
}

}  // namespace skrivo::windows_platform

#pragma once
// The Win32 styles of a window from how it should look, and where a framed window first opens.

#include <cstdint>

#include "app/geometry.hpp"
#include "system/window_system.hpp"

namespace skrivo::windows_platform {

struct WindowStyles {
  std::uint32_t style = 0;     // WS_*
  std::uint32_t ex_style = 0;  // WS_EX_*
  bool drop_shadow = false;    // CS_DROPSHADOW on the class: the borderless windows' shadow
};

// Unframed: a popup without caption or border, topmost, a tool window (no taskbar button).
// Framed: a standard overlapped window that can be sized, minimised and maximised.
WindowStyles styles_for(const platform::WindowLook& look);

// A rectangle of `width` x `height` centred in `area`, kept inside it where it fits.
Rect centred_in(const Rect& area, double width, double height);

}  // namespace skrivo::windows_platform

#pragma once
// The tray's pure rules on Windows: which frame of tray.ico the notification area gets, what a
// notification from the shell means, and the icon's tooltip.

#include <cstdint>
#include <span>
#include <string_view>

#include "tray/icon_file.hpp"
#include "util/result.hpp"

namespace skrivo::windows_platform {

// The frame for the small-icon width the system reports at its DPI (at least 16 is wanted).
Result<std::size_t> tray_frame_for_small_icon(std::span<const IconFrame> frames,
                                              int small_icon_width);

// What one notification (version 4: the mouse message in the low word of lParam) asks for.
enum class TrayEvent { none, left_click, menu };
TrayEvent tray_event_of(unsigned mouse_message);

inline constexpr std::u16string_view kTrayTooltip = u"Skrivo";

}  // namespace skrivo::windows_platform

#pragma once
// The tray's pure rules on Windows: which frame of tray.ico the notification area gets, what a
// notification from the shell means, and the menu's items.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tray/icon_file.hpp"
#include "util/result.hpp"

namespace skrivo::windows_platform {

// The frame for the small-icon width the system reports at its DPI (at least 16 is wanted).
Result<std::size_t> tray_frame_for_small_icon(std::span<const IconFrame> frames, int small_icon_width);

// What one notification (version 4: the mouse message in the low word of lParam) asks for.
enum class TrayEvent { none, left_click, menu };
TrayEvent tray_event_of(unsigned mouse_message);

// The menu, top to bottom; a separator has id 0 and no label.
enum class TrayMenuItem : unsigned { open = 1, settings = 2, quit = 3 };
struct TrayMenuEntry {
  unsigned id = 0;
  std::u16string_view label;
};
inline constexpr std::array<TrayMenuEntry, 4> kTrayMenu = {{
    {static_cast<unsigned>(TrayMenuItem::open), u"Open Skrivo"},
    {static_cast<unsigned>(TrayMenuItem::settings), u"Settings\u2026"},
    {0, u""},
    {static_cast<unsigned>(TrayMenuItem::quit), u"Quit Skrivo"},
}};
inline constexpr std::u16string_view kTrayTooltip = u"Skrivo";

// The item a menu command id names; nothing for any other id.
std::optional<TrayMenuItem> tray_menu_item(unsigned id);

}  // namespace skrivo::windows_platform

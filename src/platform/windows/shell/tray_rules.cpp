#include "tray_rules.hpp"

#include <algorithm>

namespace skrivo::windows_platform {
namespace {

// The mouse messages a version-4 icon reports (winuser.h values; this file stays free of it).
constexpr unsigned kLeftButtonUp = 0x0202;  // WM_LBUTTONUP
constexpr unsigned kContextMenu = 0x007B;   // WM_CONTEXTMENU: right click, or the menu key
constexpr unsigned kSelect = 0x0400;        // NIN_SELECT: the left click as the shell reports it
constexpr unsigned kKeySelect = 0x0401;     // NIN_KEYSELECT: Enter or Space on the icon

}  // namespace

Result<std::size_t> tray_frame_for_small_icon(std::span<const IconFrame> frames,
                                              int small_icon_width) {
  return choose_icon_frame(frames, static_cast<std::uint32_t>(std::max(small_icon_width, 16)));
}

TrayEvent tray_event_of(unsigned mouse_message) {
  switch (mouse_message) {
    // Version 4 sends NIN_SELECT after WM_LBUTTONUP for one click: only the first counts.
    case kLeftButtonUp:
      return TrayEvent::left_click;
    case kKeySelect:
      return TrayEvent::left_click;
    case kContextMenu:
      return TrayEvent::menu;
    case kSelect:
      return TrayEvent::none;
    default:
      return TrayEvent::none;
  }
}

}  // namespace skrivo::windows_platform

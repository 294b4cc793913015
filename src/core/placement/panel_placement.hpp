#pragma once
// Where the panel opens: beside the tray icon, on whichever side of the screen the taskbar is.

#include <optional>
#include <vector>

#include "app/geometry.hpp"
#include "placement/monitor.hpp"
#include "placement/placement.hpp"

namespace skrivo {

// The panel's sizes in logical pixels.
inline constexpr double kPanelWidth = 340;
inline constexpr double kPanelHeight = 420;  // before its page has asked for a height
inline constexpr double kPanelMinHeight = 160;
inline constexpr double kPanelMaxHeight = 640;
inline constexpr double kPanelMargin = 6;  // between the panel and the taskbar

// `icon` is the tray icon's rectangle as the tray reports it; `logical_height` the height the
// panel's page last asked for. The monitor is the first whose whole rectangle holds the icon's
// centre; there is deliberately no nearest-monitor fallback, so with none the result is empty
// and the panel keeps its place, size and memory. `above` is true when the panel's top lies
// above the icon's top.
std::optional<Placement> place_panel(const std::vector<Monitor>& monitors, const Rect& icon,
                                     double logical_height);

}  // namespace skrivo

#pragma once
// What the card and the panel remember of their last placement. The shell keeps one of each,
// each behind its own lock, held only while it is read or written.

#include <chrono>
#include <optional>

#include "app/geometry.hpp"
#include "placement/monitor.hpp"
#include "placement/panel_placement.hpp"
#include "placement/placement.hpp"

namespace skrivo {

// The card's last placement: its monitor, the content rectangle it was given and whether it
// went above its anchor. Empty until the card is first placed.
using PopupMemory = std::optional<Placement>;

struct PanelMemory {
  std::optional<Rect> icon;        // the tray icon at the last placement; `panel_add` anchors there
  std::optional<Monitor> monitor;  // the monitor of the last placement
  std::optional<std::chrono::steady_clock::time_point> hidden_at;  // last hiding, any cause
  double height = kPanelHeight;  // logical; survives hiding, so the panel reopens at it
  bool above = false;            // the last placement put the panel's top above the icon's
};

// Records a placement of the panel beside `icon`; its height and time of hiding stay.
void remember_panel_placement(PanelMemory& memory, const Rect& icon, const Placement& placement);

}  // namespace skrivo

#pragma once
// Where the card opens: beside the pointer, or under an anchor rectangle, on the monitor under
// it and inside that monitor's work area.

#include <optional>
#include <vector>

#include "app/geometry.hpp"
#include "placement/monitor.hpp"
#include "placement/placement.hpp"

namespace skrivo {

// The card's sizes in logical pixels.
inline constexpr double kCardWidth = 360;
inline constexpr double kCardHeight = 420;  // before its page has asked for a height
inline constexpr double kCardMinHeight = 120;
inline constexpr double kCardMaxHeight = 620;
inline constexpr double kCardMargin = 8;  // kept free along the work area's edges
inline constexpr double kCardGap = 12;    // between the card and its anchor

// `anchor` is a zero-size rectangle at the pointer when `from_pointer`, else the rectangle the
// card's left edge lines up with. `current_content` is the card's content rectangle as it is
// now, when readable: the card reopens at its current height. Empty when there is no monitor,
// in which case the card keeps its place and size.
std::optional<Placement> place_card(const std::vector<Monitor>& monitors, const Rect& anchor,
                                    bool from_pointer, const std::optional<Rect>& current_content);

}  // namespace skrivo

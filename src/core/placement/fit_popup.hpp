#pragma once
// What to do when the card's page reports the height of its content.

#include <optional>
#include <vector>

#include "app/geometry.hpp"
#include "placement/memory.hpp"
#include "placement/monitor.hpp"
#include "placement/placement.hpp"
#include "util/result.hpp"

namespace skrivo {

// The reported height (logical) limited to what the card allows; "error" when it is not a
// finite number. Checked before anything else, even when the card window is gone.
Result<double> popup_fit_height(double requested);

// Exactly one member is set.
struct PopupFit {
  // Give the card placement->rect (set_content_rect); once that succeeded, store the
  // placement as the popup memory.
  std::optional<Placement> placement;
  // Nothing to place against: set the card's content size to this, in logical pixels.
  std::optional<LogicalSize> size;
};

// `dragged`: the user has started moving the card since it was placed. `current` is the card's
// content rectangle when it can be read. A card still where it was placed resizes in its placed
// direction, so one above its anchor keeps its bottom edge. Until the user drags it, it is where
// it was placed whatever a read says, since a window manager may not have moved it there yet. A
// card the user moved (more than 2 px) grows downwards from where it now is, on the monitor under
// its centre.
PopupFit plan_fit_popup(const PopupMemory& memory, bool dragged, const std::optional<Rect>& current,
                        const std::vector<Monitor>& monitors, double logical_height);

}  // namespace skrivo

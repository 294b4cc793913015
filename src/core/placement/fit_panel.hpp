#pragma once
// What to do when the panel's page reports the height of its content.

#include <optional>

#include "app/geometry.hpp"
#include "placement/memory.hpp"
#include "placement/placement.hpp"
#include "util/result.hpp"

namespace skrivo {

// The reported height (logical) limited to what the panel allows; "error" when it is not a
// finite number. The caller stores it as the panel memory's height before anything else, so
// the next opening uses it even when this resize cannot be done.
Result<double> panel_fit_height(double requested);

// Exactly one member is set.
struct PanelFit {
  std::optional<Rect> content_rect;  // give the panel this content rectangle (set_content_rect)
  std::optional<LogicalSize> size;   // else set its content size to this, in logical pixels
};

// `memory` is read for its monitor and above; `current` is the panel's content rectangle when
// it can be read. The panel resizes where it is, with no margin: it already keeps its distance
// from the taskbar.
PanelFit plan_fit_panel(const PanelMemory& memory, const std::optional<Rect>& current,
                        double logical_height);

}  // namespace skrivo

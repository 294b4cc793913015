#pragma once
// Resizing a placed window to a new height inside its work area.

#include "app/geometry.hpp"

namespace skrivo {

// Gives `current` the height `new_height`, kept inside `work_area` shrunk by `margin` (or the
// whole work area when that is too small to shrink). A window above its anchor keeps its bottom
// edge; one below keeps its top edge. Its width never grows.
Rect fit_rect(const Rect& current, bool above, double new_height, const Rect& work_area,
              double margin);

}  // namespace skrivo

#pragma once
// A monitor as the placement sees it, and which monitor a point belongs to.

#include <cstddef>
#include <optional>
#include <vector>

#include "app/geometry.hpp"

namespace skrivo {

// The whole monitor, its work area (the monitor minus docked bars such as the taskbar) and its
// scale factor, all in physical pixels, as the shell lists them.
struct Monitor {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  double work_x = 0;
  double work_y = 0;
  double work_width = 0;
  double work_height = 0;
  double scale = 1;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

Rect work_area(const Monitor& monitor);

// The first monitor in list order that contains (px, py) (left and top edges inclusive, right
// and bottom exclusive); failing that, the nearest one by straight-line distance, the earlier
// one among equals. Empty only for an empty list.
std::optional<std::size_t> monitor_for_point(const std::vector<Monitor>& monitors, double px,
                                             double py);

}  // namespace skrivo

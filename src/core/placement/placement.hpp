#pragma once
// Where the card or the panel was put.

#include "app/geometry.hpp"
#include "placement/monitor.hpp"

namespace skrivo {

struct Placement {
  Monitor monitor;     // the monitor the window belongs to
  Rect rect;           // the content rectangle to give the window
  bool above = false;  // put above its anchor, so it grows upwards and keeps its bottom edge
  friend bool operator==(const Placement&, const Placement&) = default;
};

// A content size in logical pixels, for when there is nothing to place against.
struct LogicalSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const LogicalSize&, const LogicalSize&) = default;
};

}  // namespace skrivo

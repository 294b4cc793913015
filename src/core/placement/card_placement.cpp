#include "placement/card_placement.hpp"

#include <algorithm>

namespace skrivo {

std::optional<Placement> place_card(const std::vector<Monitor>& monitors, const Rect& anchor,
                                    bool from_pointer, const std::optional<Rect>& current_content) {
  const auto index =
      monitor_for_point(monitors, anchor.x + anchor.width / 2, anchor.y + anchor.height / 2);
  if (!index) return std::nullopt;
  const Monitor& monitor = monitors[*index];
  const double s = monitor.scale;

  // The height the page last asked for, read back from the card; a reading below anything the
  // page asks for (a card not sized yet, or sized at another scale) gives the default.
  double h = kCardHeight;
  if (current_content) {
    const double t = current_content->height / s;
    if (t >= kCardMinHeight) h = std::min(t, kCardMaxHeight);
  }
  double width = kCardWidth * s;
  double height = h * s;
  const double m = kCardMargin * s;
  const double g = kCardGap * s;

  Rect bounds = work_area(monitor);
  if (2 * m < bounds.width && 2 * m < bounds.height) {
    bounds = {bounds.x + m, bounds.y + m, bounds.width - 2 * m, bounds.height - 2 * m};
  }
  width = std::min(width, bounds.width);
  height = std::min(height, bounds.height);
  const double right = bounds.x + bounds.width;
  const double bottom = bounds.y + bounds.height;

  double x = anchor.x;
  if (from_pointer) {
    x = anchor.x + anchor.width + g;
    if (x + width > right) x = anchor.x - g - width;
  }

  const double below_y = anchor.y + anchor.height + g;
  const double above_y = anchor.y - g - height;
  bool above = false;
  double y = below_y;
  if (below_y + height <= bottom) {
    above = false;
  } else if (above_y >= bounds.y) {
    above = true;
  } else {
    // Neither side has room: the side with more of it, below on a tie; the clamp then pushes
    // the card back inside.
    above = bottom - below_y < (anchor.y - g) - bounds.y;
  }
  if (above) y = above_y;

  x = std::max(bounds.x, std::min(x, right - width));
  y = std::max(bounds.y, std::min(y, bottom - height));
  return Placement{monitor, {x, y, width, height}, above};
}

}  // namespace skrivo

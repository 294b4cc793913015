#include "placement/panel_placement.hpp"

#include <algorithm>

namespace skrivo {

std::optional<Placement> place_panel(const std::vector<Monitor>& monitors, const Rect& icon,
                                     double logical_height) {
  const double cx = icon.x + icon.width / 2;
  const double cy = icon.y + icon.height / 2;
  const auto found = std::find_if(monitors.begin(), monitors.end(), [&](const Monitor& m) {
    return m.x <= cx && cx < m.x + m.width && m.y <= cy && cy < m.y + m.height;
  });
  if (found == monitors.end()) return std::nullopt;
  const Monitor& monitor = *found;

  const double s = monitor.scale;
  const double width = kPanelWidth * s;
  const double height = std::min(logical_height * s, monitor.work_height);
  const double m = kPanelMargin * s;
  const double wx = monitor.work_x;
  const double wy = monitor.work_y;
  const double ww = monitor.work_width;
  const double wh = monitor.work_height;
  // Only the left edge is guaranteed: a panel wider than the work area overhangs on the right.
  const auto hclamp = [&](double a) { return std::max(wx, std::min(a, wx + ww - width)); };
  const auto over_icon = [&] { return std::min(icon.y, wy + wh) - m - height; };
  const auto under_icon = [&] { return std::max(icon.y + icon.height, wy) + m; };

  double x = 0;
  double y = 0;
  if (cy < wy) {  // taskbar at the top
    x = hclamp(cx - width / 2);
    y = under_icon();
  } else if (cy >= wy + wh) {  // taskbar at the bottom
    x = hclamp(cx - width / 2);
    y = over_icon();
  } else if (cx < wx) {  // taskbar on the left
    x = hclamp(std::max(icon.x + icon.width, wx) + m);
    y = cy - height / 2;
  } else if (cx >= wx + ww) {  // taskbar on the right
    x = hclamp(std::min(icon.x, wx + ww) - m - width);
    y = cy - height / 2;
  } else {
    // The icon lies inside the work area (an overflow area, a hidden taskbar): open towards the
    // middle of the monitor.
    x = hclamp(cx - width / 2);
    y = cy >= monitor.y + monitor.height / 2 ? over_icon() : under_icon();
  }
  y = std::max(wy, std::min(y, wy + wh - height));
  return Placement{monitor, {x, y, width, height}, y < icon.y};
}

}  // namespace skrivo

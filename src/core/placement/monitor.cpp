#include "placement/monitor.hpp"

#include <algorithm>
#include <cmath>

namespace skrivo {

Rect work_area(const Monitor& monitor) {
  return {monitor.work_x, monitor.work_y, monitor.work_width, monitor.work_height};
}

std::optional<std::size_t> monitor_for_point(const std::vector<Monitor>& monitors, double px,
                                             double py) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    if (m.x <= px && px < m.x + m.width && m.y <= py && py < m.y + m.height) return i;
  }
  std::optional<std::size_t> best;
  double best_distance = 0;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    const double dx = std::max({m.x - px, px - (m.x + m.width), 0.0});
    const double dy = std::max({m.y - py, py - (m.y + m.height), 0.0});
    const double distance = std::hypot(dx, dy);
    // Strictly smaller only, so the earlier of two equally near monitors keeps the card.
    if (!best || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace skrivo

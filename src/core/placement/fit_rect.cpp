#include "placement/fit_rect.hpp"

#include <algorithm>

namespace skrivo {

Rect fit_rect(const Rect& current, bool above, double new_height, const Rect& work_area,
              double margin) {
  const double d = 2 * margin;
  const bool shrinkable = d < work_area.width && d < work_area.height;
  double y = current.y;
  if (above) {
    const double available = shrinkable ? work_area.height - d : work_area.height;
    y = current.y + current.height - std::min(new_height, available);
  }
  const Rect bounds = shrinkable ? Rect{work_area.x + margin, work_area.y + margin,
                                        work_area.width - d, work_area.height - d}
                                 : work_area;
  const double width = std::min(current.width, bounds.width);
  const double x = std::max(bounds.x, std::min(current.x, bounds.x + bounds.width - width));
  const double height = std::min(new_height, bounds.height);
  y = std::max(bounds.y, std::min(y, bounds.y + bounds.height - height));
  return {x, y, width, height};
}

}  // namespace skrivo

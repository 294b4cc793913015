#include "placement/content_rect.hpp"

#include <cmath>
#include <limits>

namespace skrivo {
namespace {

// Rounds half away from zero and saturates, NaN giving 0, so no input is undefined behaviour.
template <class Int>
Int round_to(double value) {
  if (std::isnan(value)) return 0;
  const double rounded = std::round(value);
  if (rounded <= static_cast<double>(std::numeric_limits<Int>::min())) {
    return std::numeric_limits<Int>::min();
  }
  if (rounded >= static_cast<double>(std::numeric_limits<Int>::max())) {
    return std::numeric_limits<Int>::max();
  }
  return static_cast<Int>(rounded);
}

}  // namespace

ContentRectStart set_content_rect(const Rect& target) {
  return {{round_to<std::int32_t>(target.x), round_to<std::int32_t>(target.y)},
          {round_to<std::uint32_t>(target.width), round_to<std::uint32_t>(target.height)}};
}

WindowPosition content_rect_final_position(WindowPosition start, WindowPosition outer,
                                           WindowPosition content) {
  // In doubles, which hold every sum of 32-bit values exactly, then saturated like the start.
  const auto shifted = [](std::int32_t at, std::int32_t frame, std::int32_t inner) {
    return round_to<std::int32_t>(static_cast<double>(at) -
                                  (static_cast<double>(inner) - static_cast<double>(frame)));
  };
  return {shifted(start.x, outer.x, content.x), shifted(start.y, outer.y, content.y)};
}

}  // namespace skrivo

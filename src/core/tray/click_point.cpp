#include "tray/click_point.hpp"

namespace skrivo {
namespace {

constexpr int kFarthestPoint = 1'000'000;

}  // namespace

std::optional<Rect> icon_rect_at_point(int x, int y) {
  if (x == 0 && y == 0) return std::nullopt;
  if (x < -kFarthestPoint || x > kFarthestPoint || y < -kFarthestPoint || y > kFarthestPoint)
    return std::nullopt;
  return Rect{static_cast<double>(x), static_cast<double>(y), 0, 0};
}

}  // namespace skrivo

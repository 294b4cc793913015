#include "placement/fit_popup.hpp"

#include <algorithm>
#include <cmath>

#include "api/failure_codes.hpp"
#include "placement/card_placement.hpp"
#include "placement/fit_rect.hpp"

namespace skrivo {
namespace {

// A placed card can be off by a pixel of rounding; more than that means it was moved.
constexpr double kMovedTolerance = 2;

double card_height(double requested) {
  return std::clamp(requested, kCardMinHeight, kCardMaxHeight);
}

Placement fit_on(const Monitor& monitor, const Rect& current, bool above, double h) {
  const double s = monitor.scale;
  const Rect start{current.x, current.y, kCardWidth * s, current.height};
  return {monitor, fit_rect(start, above, h * s, work_area(monitor), kCardMargin * s), above};
}

}  // namespace

Result<double> popup_fit_height(double requested) {
  if (!std::isfinite(requested)) return fail(failure::error);
  return card_height(requested);
}

PopupFit plan_fit_popup(const PopupMemory& memory, bool dragged, const std::optional<Rect>& current,
                        const std::vector<Monitor>& monitors, double logical_height) {
  const double h = card_height(logical_height);
  if (memory && !dragged)
    return {fit_on(memory->monitor, memory->rect, memory->above, h), std::nullopt};
  if (!current) return {std::nullopt, LogicalSize{kCardWidth, h}};
  const Rect& c = *current;

  if (memory) {
    const Rect& placed = memory->rect;
    const bool moved =
        std::abs(c.x - placed.x) > kMovedTolerance || std::abs(c.y - placed.y) > kMovedTolerance;
    if (!moved) return {fit_on(memory->monitor, placed, memory->above, h), std::nullopt};
  }
  // Moved, or never placed: fit where the card now is, growing downwards.
  const auto index = monitor_for_point(monitors, c.x + c.width / 2, c.y + c.height / 2);
  if (index) return {fit_on(monitors[*index], c, false, h), std::nullopt};
  if (memory) return {fit_on(memory->monitor, c, false, h), std::nullopt};
  return {std::nullopt, LogicalSize{kCardWidth, h}};
}

}  // namespace skrivo

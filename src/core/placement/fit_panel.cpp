#include "placement/fit_panel.hpp"

#include <algorithm>
#include <cmath>

#include "api/failure_codes.hpp"
#include "placement/fit_rect.hpp"
#include "placement/panel_placement.hpp"

namespace skrivo {
namespace {

double panel_height(double requested) {
  return std::clamp(requested, kPanelMinHeight, kPanelMaxHeight);
}

}  // namespace

Result<double> panel_fit_height(double requested) {
  if (!std::isfinite(requested)) return fail(failure::error);
  return panel_height(requested);
}

PanelFit plan_fit_panel(const PanelMemory& memory, const std::optional<Rect>& current,
                        double logical_height) {
  const double h = panel_height(logical_height);
  if (!memory.monitor || !current) return {std::nullopt, LogicalSize{kPanelWidth, h}};
  const Monitor& monitor = *memory.monitor;
  const double s = monitor.scale;
  const Rect start{current->x, current->y, kPanelWidth * s, current->height};
  return {fit_rect(start, memory.above, h * s, work_area(monitor), 0), std::nullopt};
}

}  // namespace skrivo

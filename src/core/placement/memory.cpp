#include "placement/memory.hpp"

namespace skrivo {

void remember_panel_placement(PanelMemory& memory, const Rect& icon, const Placement& placement) {
  memory.icon = icon;
  memory.monitor = placement.monitor;
  memory.above = placement.above;
}

}  // namespace skrivo

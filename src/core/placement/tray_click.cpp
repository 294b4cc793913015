#include "placement/tray_click.hpp"

namespace skrivo {

TrayClick tray_left_click(bool panel_visible,
                          std::optional<std::chrono::steady_clock::time_point> hidden_at,
                          std::chrono::steady_clock::time_point now) {
  if (panel_visible) return TrayClick::hide_panel;
  if (hidden_at && now - *hidden_at < kPanelReopenPause) return TrayClick::ignore;
  return TrayClick::show_panel;
}

}  // namespace skrivo

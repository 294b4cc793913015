#pragma once
// What a left click on the tray icon does to the panel.

#include <chrono>
#include <optional>

namespace skrivo {

// A click on the icon while the panel is open first takes the focus from the panel, which hides
// it; the same click must not show it again straight away.
inline constexpr std::chrono::milliseconds kPanelReopenPause{300};

enum class TrayClick {
  hide_panel,  // hide it and record the time, as `hide_panel` does
  ignore,      // the panel was hidden less than the pause ago
  show_panel,  // place it beside the icon, show and focus it
};

TrayClick tray_left_click(bool panel_visible,
                          std::optional<std::chrono::steady_clock::time_point> hidden_at,
                          std::chrono::steady_clock::time_point now);

}  // namespace skrivo

#pragma once
// The start-up step that runs once the event loop is ready and before any command can arrive.

#include <functional>
#include <memory>

#include "app/app_state.hpp"

namespace skrivo {

struct SetupSteps {
  std::function<Status()> create_panel_window;
  std::function<Status()> create_tray;
};

// Loads the settings, builds the shared state, registers the stored shortcut (a refusal is
// ignored), creates the panel and the tray, brings the login item in line and shows the settings
// window on a first start or when no account is connected. A failure ends start-up with its text.
Result<std::unique_ptr<AppState>> setup(const BuildConfig& config, platform::Services services,
                                        const SetupSteps& steps);

}  // namespace skrivo

#pragma once
// The desktop's parts that every platform wires the same way: the window rules, the pages' bridge
// to the commands, and what the tray's items do. A platform adds its windows, its tray and its
// services around them.

#include <functional>
#include <memory>
#include <string>

#include "app/app_state.hpp"
#include "app/build_config.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/desktop_controller.hpp"
#include "desktop/page_bridge.hpp"
#include "platform/opener.hpp"
#include "platform/tray.hpp"
#include "platform/window_system.hpp"
#include "runtime/task_runtime.hpp"

namespace skrivo {

class DesktopWiring {
 public:
  // `failed` ends the program when a window the rules need cannot be made.
  DesktopWiring(platform::WindowSystem& windows, std::function<void(const std::string&)> failed);

  // The pages' commands are served from here on; before, they are answered "error".
  void serve_commands(AppState& app, TaskRuntime& runtime);
  platform::TrayActions tray_actions(platform::Opener& opener, const BuildConfig& config);
  // The icon is made: the web engine starts once it is in the tray, or after a while without a
  // tray host (starting the engine takes a few hundred milliseconds).
  void tray_made(platform::Tray& tray);

  DesktopController controller;
  PageBridge bridge;

 private:
  std::unique_ptr<CommandDispatcher> dispatcher_;
};

}  // namespace skrivo

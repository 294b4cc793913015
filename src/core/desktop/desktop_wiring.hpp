#pragma once
// The desktop's parts that every platform wires the same way: the window rules, the pages' bridge
// to the commands, and what the tray's items do. A platform adds its windows, its tray and its
// services around them.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/app_state.hpp"
#include "app/build_config.hpp"
#include "commands/dispatcher.hpp"
#include "desktop/desktop_controller.hpp"
#include "desktop/page_bridge.hpp"
#include "system/desktop_hooks.hpp"
#include "system/opener.hpp"
#include "system/platform.hpp"
#include "system/tray.hpp"
#include "system/window_system.hpp"
#include "runtime/task_runtime.hpp"
#include "util/result.hpp"

namespace skrivo {

class DesktopWiring {
 public:
  // `failed` ends the program when a window the rules need cannot be made.
  DesktopWiring(platform::WindowSystem& windows, std::function<void(const std::string&)> failed);

  using TrayMaker = std::function<Result<std::unique_ptr<platform::Tray>>(platform::TrayActions)>;

  // What the platform's windows and pages are to tell, for the rules and the bridge.
  platform::WindowEvents window_events();
  platform::PageHooks page_hooks(std::string bridge_script);
  // Runs the start-up step with this desktop's panel window and a tray icon from `make_tray`,
  // then serves the pages' commands (answered "error" until then) and the shortcut. A failure is
  // start-up's text.
  Status start(const BuildConfig& config, platform::Services services, const TrayMaker& make_tray,
               TaskRuntime& runtime);
  // The shortcut was pressed (on any thread): the capture runs once start-up is done.
  void shortcut_pressed(platform::ActivationToken token);

  DesktopController controller;
  PageBridge bridge;

 private:
  platform::TrayActions tray_actions(platform::Opener& opener, const BuildConfig& config);
  // The web engine starts once the icon is in the tray, or after a while without a tray host
  // (starting the engine takes a few hundred milliseconds).
  Status make_tray(const TrayMaker& make, platform::Opener& opener, const BuildConfig& config);

  std::unique_ptr<AppState> app_;
  std::atomic<AppState*> started_app_{nullptr};  // read by the shortcut's thread
  std::unique_ptr<CommandDispatcher> dispatcher_;
  std::unique_ptr<platform::Tray> tray_;
};

}  // namespace skrivo

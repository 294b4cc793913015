#include "desktop/desktop_wiring.hpp"

#include <utility>

#include "api/failure_codes.hpp"
#include "util/trace.hpp"

namespace skrivo {

DesktopWiring::DesktopWiring(platform::WindowSystem& windows, std::function<void(const std::string&)> failed)
    : controller(windows, std::move(failed)),
      bridge(
          [this](WindowLabel label, std::string name, Json args, Reply reply) {
            if (!dispatcher_) return reply.fail(failure::error);
            dispatcher_->dispatch(label, name, std::move(args), std::move(reply));
          },
          [&windows](WindowLabel label, double x, double y) { windows.begin_move(label, x, y); },
          [&windows](std::function<void()> work) { windows.post(std::move(work)); }) {}

void DesktopWiring::serve_commands(AppState& app, TaskRuntime& runtime) {
  dispatcher_ = std::make_unique<CommandDispatcher>(app, runtime);
}

platform::TrayActions DesktopWiring::tray_actions(platform::Opener& opener, const BuildConfig& config) {
  return platform::TrayActions{[this] { controller.tray_left_click(); },
                               [&opener, origin = config.app_origin] { (void)opener.open_url(origin + "/"); },
                               [this] { controller.show_settings_window(); }, [this] { controller.quit(0); }};
}

void DesktopWiring::tray_made(platform::Tray& tray) {
  tray.when_in_tray([this] {
    SKRIVO_TRACE("tray icon in the tray");
    controller.tray_ready();
  });
  controller.start_pages_at_latest();
}

}  // namespace skrivo

#include "desktop/desktop_wiring.hpp"

#include <utility>

#include "api/failure_codes.hpp"
#include "app/setup.hpp"
#include "capture/capture_step.hpp"
#include "util/trace.hpp"

namespace skrivo {

DesktopWiring::DesktopWiring(platform::WindowSystem& windows,
                             std::function<void(const std::string&)> failed)
    : controller(windows, std::move(failed)),
      bridge(
          [this](WindowLabel label, std::string name, Json args, Reply reply) {
            if (!dispatcher_) return reply.fail(failure::error);
            dispatcher_->dispatch(label, name, std::move(args), std::move(reply));
          },
          [this](WindowLabel label, double x, double y) { controller.begin_move(label, x, y); },
          [&windows](std::function<void()> work) { windows.post(std::move(work)); }) {}

platform::WindowEvents DesktopWiring::window_events() {
  return {[this](WindowLabel label) { controller.focus_lost(label); },
          [this](WindowLabel label) { controller.close_requested(label); }};
}

platform::PageHooks DesktopWiring::page_hooks(std::string bridge_script) {
  return {std::move(bridge_script),
          [this](WindowLabel label, const std::string& text, PageAnswer answer) {
            bridge.receive(label, text, std::move(answer));
          },
          [this](WindowLabel label) { controller.page_loaded(label); },
          [this](WindowLabel label) { controller.page_reset(label); }};
}

Status DesktopWiring::start(const BuildConfig& config, platform::Services services,
                            const TrayMaker& make_tray, TaskRuntime& runtime) {
  platform::Opener& opener = services.opener;
  auto app = setup(config, services,
                   SetupSteps{[this] { return controller.create_window(WindowLabel::panel); },
                              [&] { return this->make_tray(make_tray, opener, config); }});
  if (!app) return fail(app.error());
  SKRIVO_TRACE("set up");
  app_ = std::move(*app);
  app_->platform.selection.on_read_ahead(
      [app = app_.get()](Capture capture) { prepare_capture(*app, std::move(capture)); });
  dispatcher_ = std::make_unique<CommandDispatcher>(*app_, runtime);
  started_app_ = app_.get();
  return {};
}

void DesktopWiring::shortcut_pressed(platform::ActivationToken token) {
  if (AppState* app = started_app_.load()) capture_on_press(*app, token);
}

platform::TrayActions DesktopWiring::tray_actions(platform::Opener& opener,
                                                  const BuildConfig& config) {
  return platform::TrayActions{
      [this] {
        SKRIVO_TRACE("tray icon in the tray");
        controller.tray_ready();
      },
      [this] { controller.tray_left_click(); },
      [&opener, origin = config.app_origin] { (void)opener.open_url(origin + "/"); },
      [this] { controller.show_settings_window(); }, [this] { controller.quit(0); }};
}

Status DesktopWiring::make_tray(const TrayMaker& make, platform::Opener& opener,
                                const BuildConfig& config) {
  auto made = make(tray_actions(opener, config));
  if (!made) return fail(made.error());
  tray_ = std::move(*made);
  controller.tray_made(*tray_);
  controller.start_pages_at_latest();
  return {};
}

}  // namespace skrivo

#include "app/setup.hpp"

#include "settings/login_item_rule.hpp"

namespace skrivo {

Result<std::unique_ptr<AppState>> setup(const BuildConfig& config, platform::Services services,
                                        const SetupSteps& steps) {
  auto loaded = load_settings(services.system);
  if (!loaded) return fail(loaded.error());
  const bool created = loaded->created;
  auto app = std::make_unique<AppState>(config, services, std::move(*loaded));

  const Settings settings = app->settings.snapshot();
  (void)services.hotkeys.register_shortcut(settings.shortcut);
  if (auto panel = steps.create_panel_window(); !panel) return fail(panel.error());
  if (auto tray = steps.create_tray(); !tray) return fail(tray.error());
  apply_startup_login_rule(services.login_item, settings.start_on_login, created,
                           config.development_build);
  // A browser installed since the last start is asked too; one that cannot be is read as before.
  if (settings.read_in_browsers && services.browsers.offered()) (void)services.browsers.apply(true);
  if (created || !app->api.current_user()) services.shell.show_settings_window();
  return app;
}

}  // namespace skrivo

#include "program.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "app/setup.hpp"
#include "capture/capture_step.hpp"
#include "credential_manager_store.hpp"
#include "desktop/desktop_wiring.hpp"
#include "run_key_login_item.hpp"
#include "runtime/task_runtime.hpp"
#include "shell_opener.hpp"
#include "single_instance.hpp"
#include "tray_icon.hpp"
#include "util/trace.hpp"
#include "webview_messages.hpp"
#include "win32_windows.hpp"
#include "windows_hotkeys.hpp"
#include "windows_system.hpp"
#include "winhttp_client.hpp"

namespace skrivo::windows_platform {

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

namespace {

// The windows, their rules and the pages' way to the commands, wired to each other.
struct Desktop {
  Desktop(PageViewsMaker make_views, const pages::PageLookup& find_page, std::string policy, bool dev_tools)
      : windows(WindowEvents{[this](WindowLabel label) { wiring.controller.focus_lost(label); },
                             [this](WindowLabel label) { wiring.controller.close_requested(label); }},
                [this]() -> std::optional<Rect> { return tray ? tray->rectangle() : std::nullopt; },
                std::move(make_views),
                PageViewsHooks{bridge_script("windows", kWebViewPostFunction),
                               [this](WindowLabel label, const std::string& text, PageAnswer answer) {
                                 wiring.bridge.receive(label, text, std::move(answer));
                               },
                               [this](WindowLabel label) { wiring.controller.page_loaded(label); },
                               [this](WindowLabel label) { wiring.controller.page_reset(label); }, find_page,
                               std::move(policy), dev_tools}),
        wiring(windows, [](const std::string& why) { stop("error while building Skrivo: " + why); }) {}

  Win32Windows windows;
  DesktopWiring wiring;
  std::unique_ptr<TrayIcon> tray;
};

Status create_tray(Desktop& desktop, platform::Opener& opener, const BuildConfig& config) {
  auto created = TrayIcon::create(desktop.wiring.tray_actions(opener, config));
  if (!created) return fail(created.error());
  desktop.tray = std::move(*created);
  desktop.wiring.tray_made(*desktop.tray);
  return {};
}

}  // namespace

int run_program(PageViewsMaker make_views, const pages::PageLookup& find_page, std::string policy,
                platform::SelectionReader& reader) {
  SKRIVO_TRACE("start");
  const BuildConfig config = build_config();

  // The engine's developer tools only in a development build.
  Desktop desktop(std::move(make_views), find_page, std::move(policy), config.development_build);
  if (!desktop.windows.ready()) stop("error while building Skrivo: no message window");

  std::unique_ptr<SingleInstance> instance;
  auto claimed = SingleInstance::claim([&desktop] { desktop.wiring.controller.show_settings_window(); }, instance);
  if (!claimed) stop("error while building Skrivo: " + claimed.error());
  if (*claimed == SingleInstance::Outcome::handed_over) return 0;

  for (WindowLabel label : {WindowLabel::popup, WindowLabel::settings}) {
    if (auto made = desktop.wiring.controller.create_window(label); !made) stop("error while building Skrivo: " + made.error());
  }

  WindowsSystem system;
  CredentialManagerStore credentials("session " + config.api_origin);
  RunKeyLoginItem login_item(std::wstring(kProductName.begin(), kProductName.end()), current_executable());
  ShellOpener opener;
  auto http = WinHttpClient::create();
  if (!http) stop("HTTP client");
  TaskRuntime runtime;
  AppState* app_ptr = nullptr;
  // The press arrives as WM_HOTKEY, which lets this process take the foreground for the card.
  WindowsHotkeys hotkeys([&app_ptr] {
    if (app_ptr) capture_on_press(*app_ptr, platform::ActivationToken{});
  });

  platform::Services services{system, credentials, login_item, hotkeys, opener, **http, desktop.wiring.controller, reader};
  auto app = setup(config, services,
                   SetupSteps{[&desktop] { return desktop.wiring.controller.create_window(WindowLabel::panel); },
                              [&] { return create_tray(desktop, opener, config); }});
  if (!app) stop("Failed to setup app: " + app.error());
  SKRIVO_TRACE("set up");
  app_ptr = app->get();
  desktop.wiring.serve_commands(**app, runtime);

  const int code = desktop.windows.run();
  // Nothing is saved here: every change was written when it was made.
  std::fflush(stdout);
  std::_Exit(code);
}

}  // namespace skrivo::windows_platform

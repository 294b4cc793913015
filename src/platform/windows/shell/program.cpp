#include "program.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "credential_manager_store.hpp"
#include "failure_notice.hpp"
#include "desktop/desktop_wiring.hpp"
#include "desktop/dev_pages.hpp"
#include "run_key_login_item.hpp"
#include "runtime/task_runtime.hpp"
#include "shell_opener.hpp"
#include "single_instance.hpp"
#include "tray_icon.hpp"
#include "util/trace.hpp"
#include "desktop/webview_messages.hpp"
#include "win32_windows.hpp"
#include "windows_hotkeys.hpp"
#include "windows_system.hpp"
#include "winhttp_client.hpp"

namespace skrivo::windows_platform {

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  // Nothing the user starts runs behind the message: no icon to click, no shortcut to press. The
  // process ends without unwinding, so the tray would otherwise keep a dead icon until a pointer
  // crossed it.
  remove_tray_icons_before_exit();
  release_hotkeys_before_exit();
  tell_fatal_failure(message);
  std::_Exit(1);
}

namespace {

// The windows, their rules and the pages' way to the commands, wired to each other.
struct Desktop {
  Desktop(PageViewsMaker make_views, const pages::PageLookup& find_page, std::string policy, bool dev_tools,
          std::shared_ptr<platform::HttpClient> page_server, std::string page_server_token)
      : windows(std::move(make_views)),
        wiring(windows, [](const std::string& why) { stop("error while building Skrivo: " + why); }) {
    windows.connect(wiring.window_events(),
                    PageViewsHooks{wiring.page_hooks(bridge_script("windows", kWebViewPostFunction)), find_page,
                                   std::move(policy), dev_tools, std::move(page_server),
                                   std::move(page_server_token)});
  }

  Win32Windows windows;
  DesktopWiring wiring;
};

}  // namespace

int run_program(PageViewsMaker make_views, const pages::PageLookup& find_page, std::string policy,
                platform::SelectionReader& reader) {
  SKRIVO_TRACE("start");
  const BuildConfig config = build_config();

  std::shared_ptr<platform::HttpClient> page_server;
  std::string page_server_token;
  if (pages::pages_from_dev_server(config.development_build, std::getenv("SKRIVO_PAGES"))) {
    auto token = pages::dev_server_token(std::getenv("SKRIVO_PAGES_TOKEN"));
    if (!token) stop("error while building Skrivo: " + token.error());
    page_server_token = std::move(*token);
    auto made = WinHttpClient::create(pages::kDevServerTimeLimit);
    if (!made) stop("error while building Skrivo: HTTP client");
    page_server = std::move(*made);
    policy = pages::dev_server_policy(policy);
  }
  // The engine's developer tools only in a development build.
  Desktop desktop(std::move(make_views), find_page, std::move(policy), config.development_build,
                  std::move(page_server), std::move(page_server_token));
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
  // The press arrives as WM_HOTKEY, which lets this process take the foreground for the card.
  WindowsHotkeys hotkeys([&desktop] { desktop.wiring.shortcut_pressed(platform::ActivationToken{}); });

  platform::Services services{system, credentials, login_item, hotkeys, opener, **http, desktop.wiring.controller, reader};
  if (auto started = desktop.wiring.start(config, services, &TrayIcon::create, runtime); !started) {
    stop("Failed to setup app: " + started.error());
  }

  const int code = desktop.windows.run();
  // Nothing is saved here: every change was written when it was made. The pages' engine is told
  // its views are closed, so it ends its browser now.
  desktop.windows.close_pages();
  std::fflush(stdout);
  remove_tray_icons_before_exit();
  std::_Exit(code);
}

}  // namespace skrivo::windows_platform

#include "program.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "credential_manager_store.hpp"
#include "failure_notice.hpp"
#include "desktop/desktop_start.hpp"
#include "desktop/page_host.hpp"
#include "run_key_login_item.hpp"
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

int run_program(PageViewsMaker make_views, const pages::PageLookup& find_page, std::string policy,
                ReaderMaker make_reader) {
  SKRIVO_TRACE("start");
  const BuildConfig config = build_config();
  Win32Windows windows(std::move(make_views));
  std::unique_ptr<SingleInstance> instance;
  auto desktop = start_desktop(
      config,
      DesktopParts{
          .windows = windows,
          .connect = [&](platform::WindowEvents events, platform::PageHooks hooks,
                         const DevPageServer* dev) -> Status {
            // The engine's developer tools only in a development build.
            windows.connect(
                std::move(events),
                PageViewsHooks{std::move(hooks), find_page,
                               pages::page_policy(policy, dev != nullptr), config.development_build,
                               dev ? dev->client : nullptr, dev ? dev->token : std::string()});
            if (!windows.ready()) return fail("no message window");
            return {};
          },
          .platform_name = "windows",
          .post_function = kWebViewPostFunction,
          .pages_setting = std::getenv("SKRIVO_PAGES"),
          .pages_token = std::getenv("SKRIVO_PAGES_TOKEN"),
          .claim = [&instance](std::function<void()> second_start) -> Result<bool> {
            auto claimed = SingleInstance::claim(std::move(second_start), instance);
            if (!claimed) return fail(claimed.error());
            return *claimed == SingleInstance::Outcome::first;
          },
          .system = [] { return std::make_unique<WindowsSystem>(); },
          .credentials =
              [](std::string service) {
                return std::make_unique<CredentialManagerStore>(std::move(service));
              },
          .login_item =
              [](platform::System&) {
                return std::make_unique<RunKeyLoginItem>(
                    std::wstring(kProductName.begin(), kProductName.end()), current_executable());
              },
          .opener = [] { return std::make_unique<ShellOpener>(); },
          .http =
              [](std::optional<std::chrono::milliseconds> limit) {
                return made_or_nothing<platform::HttpClient>(
                    WinHttpClient::create(limit.value_or(WinHttpClient::kTotalLimit)));
              },
          .reader = std::move(make_reader),
          // The press arrives as WM_HOTKEY, which lets this process take the foreground for the
          // card.
          .hotkeys =
              [](std::function<void(platform::ActivationToken)> pressed) {
                return std::make_unique<WindowsHotkeys>(
                    [pressed] { pressed(platform::ActivationToken{}); });
              },
          .tray = &TrayIcon::create,
          // Browsers here turn their accessibility on when a UI Automation client asks them.
          .browsers = {},
      },
      stop);
  if (!desktop) return 0;

  const int code = windows.run();
  // Nothing is saved here: every change was written when it was made. The pages' engine is told
  // its views are closed, so it ends its browser now.
  windows.close_pages();
  std::fflush(stdout);
  remove_tray_icons_before_exit();
  std::_Exit(code);
}

}  // namespace skrivo::windows_platform

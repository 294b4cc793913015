// The desktop program: one process per user, a tray icon and three windows of web pages.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "autostart_entry.hpp"
#include "browser_launch_entries.hpp"
#include "capture/atspi_focus.hpp"
#include "capture/x11_hotkeys.hpp"
#include "capture/x11_selection_reader.hpp"
#include "curl_http_client.hpp"
#include "desktop/desktop_start.hpp"
#include "gio_opener.hpp"
#include "gtk_window_system.hpp"
#include "linux_system.hpp"
#include "linux_tray.hpp"
#include "main_thread.hpp"
#include "secret_credential_store.hpp"
#include "single_instance.hpp"
#include "trace.hpp"
#include "web_windows.hpp"

namespace {

using namespace skrivo;
using namespace skrivo::linux_platform;

// The press's whole wait for the bus, the list of applications made at the press included: a
// read that the main thread has not finished by then is not waited for.
constexpr std::chrono::milliseconds kAccessibleWait = platform::kMostBusWait;

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  std::_Exit(1);
}

std::filesystem::path executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::vector<std::filesystem::path> system_data_folders() {
  std::vector<std::filesystem::path> folders;
  for (const gchar* const* folder = g_get_system_data_dirs(); *folder != nullptr; ++folder)
    folders.emplace_back(*folder);
  return folders;
}

std::filesystem::path autostart_entry_path(platform::System& system) {
  auto folder = system.user_config_folder();
  return (folder ? *folder : std::filesystem::path("/nonexistent")) / "autostart" /
         (std::string(kIdentifier) + ".desktop");
}

// Set before any thread starts, and inherited by the engine's processes. The pages are small
// and drawn without compositing, so the engine's buffer-sharing renderer and its script compiler
// buy nothing here and cost some 10 MB. Set in the environment already, a setting wins. Answers
// the names it set, which a browser the program starts must not inherit.
std::vector<std::string> set_engine_environment() {
  std::vector<std::string> set;
  for (const auto& [name, value] :
       {std::pair{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, std::pair{"JSC_useJIT", "false"}}) {
    if (g_getenv(name)) continue;
    g_setenv(name, value, TRUE);
    set.emplace_back(name);
  }
  return set;
}

// The reader: the accessibility bus is asked on this thread.
std::unique_ptr<platform::SelectionReader> make_reader() {
  platform::X11SelectionReaderOptions reader_options;
  reader_options.read_accessible = [](int pid) {
    // GTK's accessibility bridge shares the bus library and its connection with the reader and
    // runs on this thread: asked from the capture thread, the two would handle one connection at
    // once. The wait covers the reader's own limit.
    return result_on_main<std::optional<AccessibleSelection>>(
               kAccessibleWait, [pid] { return platform::read_accessible_selection(pid); })
        .value_or(std::nullopt);
  };
  const bool use_accessibility = reader_options.use_accessibility;
  auto reader = std::make_unique<platform::X11SelectionReader>(std::move(reader_options));
  if (use_accessibility) {
    // The reader lives as long as the program's event loop, which hears the bus.
    post_to_main([read = reader.get()] {
      platform::follow_accessible_focus([read](int pid, const AccessibleSelection& selection) {
        read->read_ahead(pid, selection);
      });
    });
  }
  return reader;
}

}  // namespace

int main(int argc, char** argv) {
  SKRIVO_TRACE("start");
  const std::vector<std::string> engine_settings = set_engine_environment();
  // Global shortcuts and window placement need X11 (XWayland on a Wayland desktop).
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) stop(start_failure_message("no X11 display"));
  SKRIVO_TRACE("toolkit ready");

  WebWindows windows;
  GtkWindowSystem window_system(windows);
  std::unique_ptr<SingleInstance> instance;
  auto desktop = start_desktop(
      build_config(),
      DesktopParts{
          .windows = window_system,
          .connect =
              [&windows](platform::WindowEvents events, platform::PageHooks hooks,
                         const DevPageServer* dev) {
                windows.connect(std::move(events), std::move(hooks));
                if (dev) windows.take_pages_from(dev->client, dev->token);
                return Status{};
              },
          .platform_name = "linux",
          .post_function = kPostFunction,
          .pages_setting = std::getenv("SKRIVO_PAGES"),
          .pages_token = std::getenv("SKRIVO_PAGES_TOKEN"),
          .claim = [&instance](std::function<void()> second_start) -> Result<bool> {
            auto socket_path = SingleInstance::default_socket_path();
            if (!socket_path) return fail(socket_path.error());
            auto claimed = SingleInstance::claim(*socket_path, std::move(second_start), instance);
            if (!claimed) return fail(claimed.error());
            return *claimed == SingleInstance::Outcome::first;
          },
          .system = [] { return std::make_unique<LinuxSystem>(); },
          .credentials =
              [](std::string service) {
                return std::make_unique<SecretCredentialStore>(std::move(service));
              },
          .login_item =
              [](platform::System& system) {
                return std::make_unique<AutostartLoginItem>(autostart_entry_path(system),
                                                            executable_path());
              },
          .opener = [&engine_settings] { return std::make_unique<GioOpener>(engine_settings); },
          .http =
              [](std::optional<std::chrono::milliseconds> limit) {
                return made_or_nothing<platform::HttpClient>(
                    CurlHttpClient::create(limit.value_or(CurlHttpClient::kTotalLimit)));
              },
          .reader = make_reader,
          .hotkeys =
              [](std::function<void(platform::ActivationToken)> pressed) {
                return std::make_unique<platform::X11Hotkeys>(
                    [pressed](std::uint32_t time) { pressed(platform::ActivationToken{time}); });
              },
          .tray = &LinuxTray::create,
          .browsers =
              [] {
                return std::make_unique<BrowserLaunchEntries>(system_data_folders(),
                                                              g_get_user_data_dir());
              },
      },
      stop);
  if (!desktop) return 0;

  gtk_main();
  // Nothing is saved here: every change was written when it was made.
  std::fflush(stdout);
  std::_Exit(window_system.exit_code());
}

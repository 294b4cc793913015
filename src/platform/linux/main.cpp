// The desktop program: one process per user, a tray icon and three windows of web pages.

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "autostart_entry.hpp"
#include "capture/atspi_focus.hpp"
#include "capture/x11_hotkeys.hpp"
#include "capture/x11_selection_reader.hpp"
#include "curl_http_client.hpp"
#include "desktop/desktop_wiring.hpp"
#include "desktop/dev_pages.hpp"
#include "gio_opener.hpp"
#include "gtk_window_system.hpp"
#include "linux_system.hpp"
#include "linux_tray.hpp"
#include "main_thread.hpp"
#include "runtime/task_runtime.hpp"
#include "secret_credential_store.hpp"
#include "single_instance.hpp"
#include "trace.hpp"
#include "web_windows.hpp"

namespace {

using namespace skrivo;
using namespace skrivo::linux_platform;

// The reader's whole search on the accessibility bus is bounded at 600 ms; a busy main thread
// may add a little before it starts.
constexpr std::chrono::milliseconds kAccessibleWait{800};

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
  for (const auto& [name, value] : {std::pair{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}, std::pair{"JSC_useJIT", "false"}}) {
    if (g_getenv(name)) continue;
    g_setenv(name, value, TRUE);
    set.emplace_back(name);
  }
  return set;
}

// The windows, their rules and the pages' way to the commands, wired to each other.
struct Desktop {
  Desktop()
      : system(windows),
        wiring(system, [](const std::string& why) { stop("error while building Skrivo: " + why); }) {
    windows.connect(wiring.window_events(), wiring.page_hooks(bridge_script("linux", kPostFunction)));
  }

  WebWindows windows;
  GtkWindowSystem system;
  DesktopWiring wiring;
};

}  // namespace

int main(int argc, char** argv) {
  SKRIVO_TRACE("start");
  const std::vector<std::string> engine_settings = set_engine_environment();
  // Global shortcuts and window placement need X11 (XWayland on a Wayland desktop).
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) stop("error while building Skrivo: no X11 display");
  SKRIVO_TRACE("toolkit ready");
  const BuildConfig config = build_config();

  Desktop desktop;
  std::unique_ptr<SingleInstance> instance;
  const auto socket_path = SingleInstance::default_socket_path();
  if (!socket_path) stop("error while building Skrivo: " + socket_path.error());
  auto claimed = SingleInstance::claim(
      *socket_path, [&desktop] { desktop.wiring.controller.show_settings_window(); }, instance);
  if (!claimed) stop("error while building Skrivo: " + claimed.error());
  if (*claimed == SingleInstance::Outcome::handed_over) return 0;

  for (WindowLabel label : {WindowLabel::popup, WindowLabel::settings}) {
    if (auto made = desktop.wiring.controller.create_window(label); !made) stop("error while building Skrivo: " + made.error());
  }
  SKRIVO_TRACE("card and settings windows made");

  LinuxSystem system;
  SecretCredentialStore credentials("session " + config.api_origin);
  AutostartLoginItem login_item(autostart_entry_path(system), executable_path());
  GioOpener opener(engine_settings);
  auto http = CurlHttpClient::create();
  if (!http) stop("error while building Skrivo: HTTP client");
  if (pages::pages_from_dev_server(config.development_build, std::getenv("SKRIVO_PAGES"))) {
    auto token = pages::dev_server_token(std::getenv("SKRIVO_PAGES_TOKEN"));
    if (!token) stop("error while building Skrivo: " + token.error());
    auto page_server = CurlHttpClient::create(pages::kDevServerTimeLimit);
    if (!page_server) stop("error while building Skrivo: HTTP client");
    desktop.windows.take_pages_from(std::move(*page_server), std::move(*token));
  }
  TaskRuntime runtime;
  platform::X11SelectionReaderOptions reader_options;
  reader_options.read_accessible = [](int pid) {
    // GTK's accessibility bridge shares the bus library and its connection with the reader and
    // runs on this thread: asked from the capture thread, the two would handle one connection at
    // once. The wait covers the reader's own limit.
    return result_on_main<std::optional<AccessibleSelection>>(kAccessibleWait, [pid] {
             return platform::read_accessible_selection(pid);
           }).value_or(std::nullopt);
  };
  reader_options.prepare_accessible = [] { post_to_main([] { platform::list_accessible_applications(); }); };
  if (reader_options.use_accessibility) post_to_main([] { platform::follow_accessible_focus(); });
  platform::X11SelectionReader reader(reader_options);
  platform::X11Hotkeys hotkeys([&desktop](std::uint32_t time) {
    desktop.wiring.shortcut_pressed(platform::ActivationToken{time});
  });
  SKRIVO_TRACE("platform services made");

  platform::Services services{system, credentials, login_item, hotkeys, opener, **http, desktop.wiring.controller, reader};
  if (auto started = desktop.wiring.start(config, services, &LinuxTray::create, runtime); !started) {
    stop("Failed to setup app: " + started.error());
  }

  gtk_main();
  // Nothing is saved here: every change was written when it was made.
  std::fflush(stdout);
  std::_Exit(desktop.system.exit_code());
}

// The desktop program: one process per user, a tray icon and three windows of web pages.

#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "app/setup.hpp"
#include "autostart_entry.hpp"
#include "capture/x11_hotkeys.hpp"
#include "capture/x11_selection_reader.hpp"
#include "commands/dispatcher.hpp"
#include "curl_http_client.hpp"
#include "gio_opener.hpp"
#include "gtk_shell.hpp"
#include "linux_system.hpp"
#include "main_thread.hpp"
#include "runtime/task_runtime.hpp"
#include "secret_credential_store.hpp"
#include "single_instance.hpp"
#include "trace.hpp"
#include "tray_icon.hpp"
#include "web_windows.hpp"

namespace {

using namespace skrivo;
using namespace skrivo::linux_platform;

constexpr guint kPagesAfterTrayMs = 20;
constexpr guint kPagesAtLatestMs = 1000;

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

}  // namespace

int main(int argc, char** argv) {
  SKRIVO_TRACE("start");
  const std::vector<std::string> engine_settings = set_engine_environment();
  // Global shortcuts and window placement need X11 (XWayland on a Wayland desktop).
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(&argc, &argv)) stop("error while building Skrivo: no X11 display");
  SKRIVO_TRACE("toolkit ready");

  const BuildConfig config = build_config();
  WebWindows* windows_ptr = nullptr;
  GtkShell* shell_ptr = nullptr;

  std::unique_ptr<SingleInstance> instance;
  auto claimed = SingleInstance::claim(
      SingleInstance::default_socket_path(),
      [&shell_ptr] {
        if (shell_ptr) shell_ptr->show_settings_window();
      },
      instance);
  if (!claimed) stop("error while building Skrivo: " + claimed.error());
  if (*claimed == SingleInstance::Outcome::handed_over) return 0;

  CommandDispatcher* dispatcher_ptr = nullptr;
  WebWindows windows(
      [&dispatcher_ptr](WindowLabel label, std::string name, Json args, Reply reply) {
        if (!dispatcher_ptr) return reply.fail(failure::error);
        dispatcher_ptr->dispatch(label, name, std::move(args), std::move(reply));
      },
      [&shell_ptr](WindowLabel label) {
        if (!shell_ptr) return;
        if (label == WindowLabel::popup) shell_ptr->hide_card();
        if (label == WindowLabel::panel) shell_ptr->hide_panel();
      });
  windows_ptr = &windows;
  GtkShell shell(windows);
  shell_ptr = &shell;
  if (auto card = windows.create(WindowLabel::popup); !card) stop("error while building Skrivo: " + card.error());
  if (auto settings = windows.create(WindowLabel::settings); !settings) {
    stop("error while building Skrivo: " + settings.error());
  }

  SKRIVO_TRACE("card and settings windows made");
  LinuxSystem system;
  SecretCredentialStore credentials("session " + config.api_origin);
  AutostartLoginItem login_item(autostart_entry_path(system), executable_path());
  GioOpener opener(engine_settings);
  auto http = CurlHttpClient::create();
  if (!http) stop("HTTP client");
  TaskRuntime runtime;

  AppState* app_ptr = nullptr;
  platform::X11SelectionReader reader;
  platform::X11Hotkeys hotkeys([&app_ptr, &reader, &shell](std::uint32_t time) {
    if (!app_ptr) return;
    SKRIVO_TRACE("shortcut pressed");
    // Each press reads the selection on a thread of its own.
    std::thread([app_ptr, &reader, &shell, time] {
      Capture capture = reader.read_selection();
      if (g_strcmp0(g_getenv("SKRIVO_TRACE"), "1") == 0) {  // how, never what
        g_printerr("capture via %s, %zu bytes of text, %s context, app %s\n",
                   std::string(via_name(capture.via)).c_str(), capture.text ? capture.text->size() : 0,
                   capture.context ? "with" : "no", capture.app ? capture.app->c_str() : "-");
      }
      post_to_main([&shell, time] { shell.set_next_focus_time(time); });
      present_capture(*app_ptr, std::move(capture));
    }).detach();
  });

  SKRIVO_TRACE("platform services made");
  platform::Services services{system, credentials, login_item, hotkeys, opener, **http, shell};
  std::unique_ptr<TrayIcon> tray;
  auto app = setup(config, services,
                   SetupSteps{[&windows] { return windows.create(WindowLabel::panel); },
                              [&] {
                                auto created = TrayIcon::create(TrayActions{
                                    [&shell](const Rect& icon) { shell.toggle_panel_from_tray(icon); },
                                    [&opener, &config] { (void)opener.open_url(config.app_origin + "/"); },
                                    [&shell] { shell.show_settings_window(); },
                                    [&shell] { shell.quit(0); }});
                                if (!created) return Status(fail(created.error()));
                                tray = std::move(*created);
                                return Status{};
                              }});
  if (!app) stop("Failed to setup app: " + app.error());
  SKRIVO_TRACE("set up");
  // The web engine starts once the icon is in the tray and drawn, or after a second without a
  // tray host.
  auto start_pages = +[](gpointer data) {
    if (auto started = static_cast<WebWindows*>(data)->start_pages(); !started) {
      stop("error while building Skrivo: " + started.error());
    }
  };
  tray->when_embedded([&windows, start_pages] { g_timeout_add_once(kPagesAfterTrayMs, start_pages, &windows); });
  g_timeout_add_once(kPagesAtLatestMs, start_pages, &windows);
  app_ptr = app->get();
  // The accessibility bus is first asked on the first capture: readying it here, while GTK's own
  // accessibility bridge starts on the main thread, let the two meet inside libdbus.
  CommandDispatcher dispatcher(**app, runtime);
  dispatcher_ptr = &dispatcher;
  (void)windows_ptr;

  gtk_main();
  // Nothing is saved here: every change was written when it was made.
  std::fflush(stdout);
  std::_Exit(shell.exit_code());
}

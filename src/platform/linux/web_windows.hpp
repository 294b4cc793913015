#pragma once
// The three windows the pages run in. The windows are made at start-up; the pages inside them
// come from the page module, loaded once start_pages runs.

#include <gtk/gtk.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_label.hpp"
#include "commands/reply.hpp"
#include "page_views_module.hpp"

namespace skrivo::linux_platform {

class WebWindows {
 public:
  // Receives each page call with the window it came from; the reply may come from any thread.
  using CommandSink = std::function<void(WindowLabel, std::string, Json, Reply)>;

  WebWindows(CommandSink sink, std::function<void(WindowLabel)> focus_lost,
             std::filesystem::path page_module = page_views_module_beside_program());
  ~WebWindows();
  WebWindows(const WebWindows&) = delete;
  WebWindows& operator=(const WebWindows&) = delete;

  // Creates the window, hidden. Its page loads at once when the pages have started, and with
  // the others when they start. Fails when the window or its page cannot be made.
  Status create(WindowLabel label);
  // Loads the page module and the pages of the windows made so far. Starting the web engine
  // takes a few hundred milliseconds, so start-up puts it after the tray icon is up. Runs once;
  // later calls answer as the first did.
  Status start_pages();
  // Runs `then` once the pages have started (at once if they have): a window shown before its
  // page is in it would come up empty and then change under the window manager's hands.
  void when_pages_started(std::function<void()> then);
  // Nothing when the window was never made or was closed for good.
  GtkWindow* window(WindowLabel label) const;
  // Sends an event to every page; a page still loading, or not started, gets it once it has loaded.
  void emit(std::string_view event);
  // Runs a script in a window's page (see PageViews::run_script); fails before the pages start.
  void run_script(WindowLabel label, const std::string& body, PageAnswer done);

 private:
  struct Slot {
    WebWindows* owner = nullptr;
    WindowLabel label = WindowLabel::popup;
    GtkWidget* window = nullptr;
  };

  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer slot);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer slot);
  static void on_destroy(GtkWidget*, gpointer slot);

  void on_page_call(WindowLabel label, const std::string& message, PageAnswer answer);
  void start_drag(Slot& slot, const Json& args);

  CommandSink sink_;
  std::function<void(WindowLabel)> focus_lost_;
  std::filesystem::path page_module_;
  std::unique_ptr<PageViews> views_;
  std::optional<Status> started_;
  std::vector<WindowLabel> waiting_for_page_;  // in the order the windows were made
  std::vector<std::string> events_before_start_;
  std::vector<std::function<void()>> after_start_;
  std::array<Slot, 3> slots_;
};

}  // namespace skrivo::linux_platform

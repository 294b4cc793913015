#pragma once
// The three GTK windows the pages run in. The windows are made at start-up; the pages inside
// them come from the page module, loaded once start_pages runs.

#include <gtk/gtk.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window_label.hpp"
#include "page_views_module.hpp"
#include "system/desktop_hooks.hpp"
#include "system/window_system.hpp"
#include "returned_key_guard.hpp"

namespace skrivo::linux_platform {

// How a page posts a message to the shell: a script-message handler with reply, whose promise
// brings the answer back.
inline constexpr const char* kPostFunction =
    "(message) => window.webkit.messageHandlers.skrivo.postMessage(message)";

class WebWindows {
 public:
  explicit WebWindows(std::filesystem::path page_module = page_views_module_of_program());
  ~WebWindows();
  WebWindows(const WebWindows&) = delete;
  WebWindows& operator=(const WebWindows&) = delete;

  // Where the windows and their pages tell what happens; set once, before any window is made.
  void connect(platform::WindowEvents events, platform::PageHooks hooks);
  // The pages come from Vite's development server through `server` (development builds), in the
  // answers that carry `token`; set before the pages start.
  void take_pages_from(std::shared_ptr<platform::HttpClient> server, std::string token);
  // Creates the window, hidden. Its page loads at once when the pages have started, and with
  // the others when they start. Fails when the window or its page cannot be made.
  Status create(WindowLabel label, const platform::WindowLook& look);
  // Loads the page module and the pages of the windows made so far. Runs once; later calls
  // answer as the first did.
  Status start_pages();
  // Nothing when the window was never made.
  GtkWindow* window(WindowLabel label) const;
  void deliver_event(WindowLabel label, std::string_view event, std::string_view early_answers);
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

  platform::WindowEvents events_;
  PageViewsHooks hooks_;
  std::filesystem::path page_module_;
  std::unique_ptr<PageViews> views_;
  std::optional<Status> started_;
  std::vector<WindowLabel> waiting_for_page_;  // in the order the windows were made
  std::array<Slot, 3> slots_;
  ReturnedKeyGuard returned_keys_;
};

}  // namespace skrivo::linux_platform

#pragma once
// The pages inside the three windows. The web engine lives in a module of its own that the
// program loads once its tray icon is up: linked into the program, the engine's libraries cost
// every start a tenth of a second before main even runs. Nothing here names an engine type.

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <string_view>

#include "app/window_label.hpp"
#include "platform/desktop_hooks.hpp"
#include "util/result.hpp"

namespace skrivo::linux_platform {

using platform::PageAnswer;
using PageViewsHooks = platform::PageHooks;

class PageViews {
 public:
  virtual ~PageViews() = default;
  // Puts a web view into `window` (a GtkWindow) and loads the window's page.
  virtual Status attach(WindowLabel label, GtkWidget* window) = 0;
  // Runs an event's listeners in a window's page, which has loaded, with the answers that come
  // with it (a JSON object text, or empty).
  virtual void deliver_event(WindowLabel label, std::string_view event, std::string_view early_answers) = 0;
  // Runs `body` as the body of an async function in the window's page, as the page's own script
  // would, and answers with what it returns (awaited) as JSON text. For tests of what a page
  // can and cannot do; nothing a page sends reaches it.
  virtual void run_script(WindowLabel label, const std::string& body, PageAnswer done) = 0;
};

// The module's one entry point, looked up by name.
inline constexpr const char* kPageViewsEntry = "skrivo_create_page_views";
using PageViewsEntry = PageViews* (*)(PageViewsHooks hooks);

}  // namespace skrivo::linux_platform

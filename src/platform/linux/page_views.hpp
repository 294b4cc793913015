#pragma once
// The pages inside the GTK windows. The web engine lives in a module of its own that the
// program loads once its tray icon is up: linked into the program, the engine's libraries cost
// every start a tenth of a second before main even runs.

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/page_views.hpp"
#include "system/http.hpp"

namespace skrivo::linux_platform {

using platform::PageAnswer;
using PageViews = platform::PageViews<GtkWidget*>;

// What the module is given: the hooks every page engine gets, and where the pages come from.
struct PageViewsHooks : platform::PageHooks {
  // Vite's development server through this client (desktop/dev_pages.hpp); none: the page table.
  // The module keeps it as long as a request of its own runs.
  std::shared_ptr<platform::HttpClient> page_server;
  // The token each of the server's answers must carry.
  std::string page_server_token;
};

// The module's one entry point, looked up by name.
inline constexpr const char* kPageViewsEntry = "skrivo_create_page_views";
using PageViewsEntry = PageViews* (*)(PageViewsHooks hooks);

}  // namespace skrivo::linux_platform

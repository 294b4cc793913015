#pragma once
// The pages inside the GTK windows. The web engine lives in a module of its own that the
// program loads once its tray icon is up: linked into the program, the engine's libraries cost
// every start a tenth of a second before main even runs.

#include <gtk/gtk.h>

#include "platform/page_views.hpp"

namespace skrivo::linux_platform {

using platform::PageAnswer;
using PageViewsHooks = platform::PageHooks;
using PageViews = platform::PageViews<GtkWidget*>;

// The module's one entry point, looked up by name.
inline constexpr const char* kPageViewsEntry = "skrivo_create_page_views";
using PageViewsEntry = PageViews* (*)(PageViewsHooks hooks);

}  // namespace skrivo::linux_platform

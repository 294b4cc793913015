#include "gdk_monitor_list.hpp"

#include <gdk/gdkx.h>

#include <string_view>

namespace skrivo::linux_platform {
namespace {

// Root window properties a window manager changes when a work area moves: a panel that appears,
// moves or goes, another desktop, another window manager.
bool names_a_work_area(std::string_view property) {
  for (std::string_view name : {"_NET_WORKAREA", "_GTK_WORKAREAS", "_NET_CURRENT_DESKTOP",
                                "_NET_SUPPORTED", "_NET_SUPPORTING_WM_CHECK"}) {
    if (property.substr(0, name.size()) == name) return true;
  }
  return false;
}

}  // namespace

GdkMonitorList::~GdkMonitorList() {
  stop_watching_monitors();
  if (!display_) return;
  for (gulong handler : display_handlers_) g_signal_handler_disconnect(display_, handler);
  GdkScreen* screen = gdk_display_get_default_screen(display_);
  for (gulong handler : screen_handlers_) g_signal_handler_disconnect(screen, handler);
  gdk_window_remove_filter(root_, &on_root_event, this);
}

std::vector<Monitor> GdkMonitorList::current() {
  if (!kept_) {
    if (!display_ && !attach()) return {};
    read();
  }
  return *kept_;
}

bool GdkMonitorList::attach() {
  display_ = gdk_display_get_default();
  if (!display_) return false;
  display_handlers_ = {
      g_signal_connect_swapped(display_, "monitor-added", G_CALLBACK(&on_changed), this),
      g_signal_connect_swapped(display_, "monitor-removed", G_CALLBACK(&on_changed), this)};
  GdkScreen* screen = gdk_display_get_default_screen(display_);
  screen_handlers_ = {
      g_signal_connect_swapped(screen, "monitors-changed", G_CALLBACK(&on_changed), this),
      g_signal_connect_swapped(screen, "size-changed", G_CALLBACK(&on_changed), this)};
  root_ = gdk_screen_get_root_window(screen);
  gdk_window_add_filter(root_, &on_root_event, this);
  if (GDK_IS_X11_DISPLAY(display_)) {
    // Added to what this connection already hears from the root window; GDK's own interests stay.
    Display* x = GDK_DISPLAY_XDISPLAY(display_);
    const ::Window root = GDK_WINDOW_XID(root_);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(x, root, &attributes)) {
      XSelectInput(x, root, attributes.your_event_mask | PropertyChangeMask);
    }
  }
  return true;
}

void GdkMonitorList::read() {
  stop_watching_monitors();
  std::vector<Monitor> found;
  const int count = gdk_display_get_n_monitors(display_);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display_, i);
    GdkRectangle area;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const double s = gdk_monitor_get_scale_factor(monitor);
    found.push_back(Monitor{area.x * s, area.y * s, area.width * s, area.height * s, work.x * s,
                            work.y * s, work.width * s, work.height * s, s});
    // Its geometry or scale changed.
    watched_.emplace_back(
        GDK_MONITOR(g_object_ref(monitor)),
        g_signal_connect_swapped(monitor, "notify", G_CALLBACK(&on_changed), this));
  }
  kept_ = std::move(found);
}

void GdkMonitorList::forget() {
  kept_.reset();
}

void GdkMonitorList::stop_watching_monitors() {
  for (auto [monitor, handler] : watched_) {
    g_signal_handler_disconnect(monitor, handler);
    g_object_unref(monitor);
  }
  watched_.clear();
}

void GdkMonitorList::on_changed(gpointer self) {
  static_cast<GdkMonitorList*>(self)->forget();
}

GdkFilterReturn GdkMonitorList::on_root_event(GdkXEvent* native, GdkEvent*, gpointer self) {
  const auto* event = static_cast<XEvent*>(native);
  if (event->type != PropertyNotify) return GDK_FILTER_CONTINUE;
  auto* list = static_cast<GdkMonitorList*>(self);
  // GDK keeps the names it has seen, so only a property seen for the first time costs a question.
  const char* name = gdk_x11_get_xatom_name_for_display(list->display_, event->xproperty.atom);
  if (name && names_a_work_area(name)) list->forget();
  return GDK_FILTER_CONTINUE;
}

}  // namespace skrivo::linux_platform

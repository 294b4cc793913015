#include "returned_key_guard.hpp"

#include <algorithm>

namespace skrivo::linux_platform {

// A key snooper is the one hook GTK 3 runs before it drops an event of a window that is no
// longer viewable; it is deprecated, with no replacement that sees such events.
ReturnedKeyGuard::ReturnedKeyGuard() {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  snooper_ = gtk_key_snooper_install(&ReturnedKeyGuard::on_key, this);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

ReturnedKeyGuard::~ReturnedKeyGuard() {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_key_snooper_remove(snooper_);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void ReturnedKeyGuard::watch(GtkWidget* window) {
  if (watched(window)) return;
  auto free_place = std::find(windows_.begin(), windows_.end(), nullptr);
  if (free_place != windows_.end()) *free_place = window;
}

bool ReturnedKeyGuard::watched(GtkWidget* window) const {
  return window && std::find(windows_.begin(), windows_.end(), window) != windows_.end();
}

bool ReturnedKeyGuard::seen(GtkWidget* window, const GdkEventKey& event) const {
  return std::any_of(presses_.begin(), presses_.end(), [&](const Press& press) {
    return press.window == window && press.time == event.time &&
           press.keycode == event.hardware_keycode;
  });
}

gint ReturnedKeyGuard::on_key(GtkWidget* grab_widget, GdkEventKey* event, gpointer data) {
  auto& guard = *static_cast<ReturnedKeyGuard*>(data);
  if (event->type != GDK_KEY_PRESS || !grab_widget) return FALSE;
  GtkWidget* window = gtk_widget_get_toplevel(grab_widget);
  if (!guard.watched(window)) return FALSE;

  if (event->window && gdk_window_is_viewable(event->window)) {
    guard.presses_[guard.next_] = Press{window, event->time, event->hardware_keycode};
    guard.next_ = (guard.next_ + 1) % guard.presses_.size();
    return FALSE;
  }
  GtkWidget* view = gtk_bin_get_child(GTK_BIN(window));
  if (!view || !guard.seen(window, *event)) return FALSE;
  // Handed back by the view: giving it to the view again lets the view clear its flag.
  if (auto handler = GTK_WIDGET_GET_CLASS(view)->key_press_event) handler(view, event);
  return TRUE;
}

}  // namespace skrivo::linux_platform

#include "linux_tray.hpp"

#include "trace.hpp"
#include "tray/click_point.hpp"

// The menu pops up at a point without a click event of its own, which only the older call allows
// without a warning.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace skrivo::linux_platform {
namespace {

// GDK's scale is one for the whole X screen; hosts tell physical pixels.
int screen_scale() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

}  // namespace

Result<std::unique_ptr<platform::Tray>> LinuxTray::create(TrayActions actions) {
  auto pixmaps = status_notifier_pixmaps();
  if (!pixmaps) return fail(pixmaps.error());
  std::unique_ptr<LinuxTray> tray(new LinuxTray(std::move(actions)));
  tray->menu_ = make_tray_menu(tray->actions_);
  LinuxTray* self = tray.get();
  StatusNotifierEvents events;
  events.activate = [self](int x, int y) {
    self->clicked_ = icon_rect_at_point(x, y);
    if (self->actions_.left_click) self->actions_.left_click();
  };
  events.context_menu = [self](int x, int y) { self->pop_menu_at(x, y); };
  events.command = [self](TrayCommand command) { run_tray_command(self->actions_, command); };
  events.way_changed = [self](TrayWay way) { self->use(way); };
  events.in_tray = [self] {
    if (self->actions_.in_tray) self->actions_.in_tray();
  };
  tray->item_ = std::make_unique<StatusNotifierItem>(std::move(*pixmaps), std::move(events));
  return std::unique_ptr<platform::Tray>(std::move(tray));
}

LinuxTray::~LinuxTray() {
  item_.reset();
  if (menu_) g_object_unref(menu_);
}

void LinuxTray::use(TrayWay way) {
  if (way != TrayWay::xembed) {
    if (xembed_) xembed_->set_visible(false);
    return;
  }
  if (xembed_) {
    xembed_->set_visible(true);
    return;
  }
  auto made = XEmbedTrayIcon::create(actions_);
  if (!made) {
    SKRIVO_TRACE("no XEmbed tray icon: %s", made.error().c_str());
    return;
  }
  xembed_ = std::move(*made);
}

std::optional<Rect> LinuxTray::rectangle() const {
  if (item_ && item_->way() == TrayWay::status_notifier) return clicked_;
  return xembed_ ? xembed_->rectangle() : std::nullopt;
}

void LinuxTray::pop_menu_at(int x, int y) {
  const int scale = screen_scale();
  menu_point_ = Point{static_cast<double>(x) / scale, static_cast<double>(y) / scale};
  gtk_menu_popup(
      GTK_MENU(menu_), nullptr, nullptr,
      [](GtkMenu*, gint* menu_x, gint* menu_y, gboolean* push_in, gpointer data) {
        const auto& point = static_cast<LinuxTray*>(data)->menu_point_;
        *menu_x = point ? static_cast<gint>(point->x) : 0;
        *menu_y = point ? static_cast<gint>(point->y) : 0;
        *push_in = TRUE;  // kept on the screen
      },
      this, 0, GDK_CURRENT_TIME);
}

}  // namespace skrivo::linux_platform

G_GNUC_END_IGNORE_DEPRECATIONS

#include "gtk_shell.hpp"

#include <gdk/gdkx.h>
#undef Status  // Xlib names a type so; the core has its own

#include <cmath>

#include "main_thread.hpp"
#include "trace.hpp"
#include "popup/card_placement.hpp"
#include "popup/content_rect.hpp"
#include "popup/fit_panel.hpp"
#include "popup/fit_popup.hpp"
#include "popup/panel_placement.hpp"
#include "popup/tray_click.hpp"

namespace skrivo::linux_platform {
namespace {

// GDK reports application pixels; placement works in physical ones.
// How long a hidden card waits for its page to report its new height before it shows anyway.
constexpr guint kCardGraceMs = 120;

std::vector<Monitor> read_monitors() {
  std::vector<Monitor> monitors;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    GdkRectangle whole;
    GdkRectangle work;
    gdk_monitor_get_geometry(monitor, &whole);
    gdk_monitor_get_workarea(monitor, &work);
    const double s = gdk_monitor_get_scale_factor(monitor);
    monitors.push_back(Monitor{whole.x * s, whole.y * s, whole.width * s, whole.height * s, work.x * s,
                               work.y * s, work.width * s, work.height * s, s});
  }
  return monitors;
}

std::optional<std::pair<double, double>> pointer_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return std::nullopt;
  int x = 0;
  int y = 0;
  GdkScreen* screen = nullptr;
  gdk_device_get_position(pointer, &screen, &x, &y);
  const int scale = gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display, x, y));
  return std::make_pair(static_cast<double>(x) * scale, static_cast<double>(y) * scale);
}

int window_scale(GtkWindow* window) { return gtk_widget_get_scale_factor(GTK_WIDGET(window)); }

}  // namespace

void GtkShell::post(std::function<void()> work) { post_to_main(std::move(work)); }

void GtkShell::emit(std::string_view event) {
  post_to_main([this, name = std::string(event)] { windows_.emit(name); });
}

std::optional<Rect> GtkShell::content_rect(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window))) return std::nullopt;
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const double s = window_scale(window);
  return Rect{x * s, y * s, gtk_widget_get_allocated_width(GTK_WIDGET(window)) * s,
              gtk_widget_get_allocated_height(GTK_WIDGET(window)) * s};
}

Status GtkShell::set_content_rect(GtkWindow* window, const Rect& rect, double) {
  const double s = window_scale(window);
  const Rect logical{rect.x / s, rect.y / s, rect.width / s, rect.height / s};
  const ContentRectStart start = skrivo::set_content_rect(logical);
  gtk_window_move(window, start.position.x, start.position.y);
  gtk_window_resize(window, static_cast<gint>(std::max<std::uint32_t>(1, start.size.width)),
                    static_cast<gint>(std::max<std::uint32_t>(1, start.size.height)));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window))) return {};
  // Undecorated windows have no frame, but a window manager may still add one.
  GdkRectangle frame;
  gdk_window_get_frame_extents(gdk, &frame);
  int content_x = 0;
  int content_y = 0;
  gdk_window_get_origin(gdk, &content_x, &content_y);
  const WindowPosition final_position =
      content_rect_final_position(start.position, {frame.x, frame.y}, {content_x, content_y});
  if (final_position.x != start.position.x || final_position.y != start.position.y) {
    gtk_window_move(window, final_position.x, final_position.y);
  }
  return {};
}

void GtkShell::show_and_focus(GtkWindow* window, std::uint32_t time) {
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present_with_time(window, time);
  // Window managers refuse a plain present for a window that was not just clicked.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    const guint32 stamp = time ? time : gdk_x11_get_server_time(gdk);
    gdk_window_focus(gdk, stamp);
  }
}

void GtkShell::set_next_focus_time(std::uint32_t time) { next_focus_time_ = time; }

void GtkShell::present_card(std::optional<Rect> anchor) {
  GtkWindow* card = windows_.window(WindowLabel::popup);
  if (!card) return;
  const auto monitors = read_monitors();
  std::optional<Placement> placement;
  const std::optional<Rect> current = content_rect(card);
  if (anchor) {
    placement = place_card(monitors, *anchor, false, current);
  } else if (auto pointer = pointer_position()) {
    placement = place_card(monitors, Rect{pointer->first, pointer->second, 0, 0}, true, current);
  }
  if (placement) {
    (void)set_content_rect(card, placement->rect, placement->monitor.scale);
    std::lock_guard lock(popup_mutex_);
    popup_memory_ = placement;
  }
  card_focus_time_ = std::exchange(next_focus_time_, 0);
  windows_.emit("popup:open");
  if (gtk_widget_get_visible(GTK_WIDGET(card))) {
    // Already on screen: the page redraws in place.
    show_and_focus(card, card_focus_time_);
    return;
  }
  card_pending_ = true;
  if (card_grace_source_) g_source_remove(card_grace_source_);
  card_grace_source_ = g_timeout_add(
      kCardGraceMs,
      [](gpointer self) -> gboolean {
        auto* shell = static_cast<GtkShell*>(self);
        shell->card_grace_source_ = 0;
        shell->reveal_card();
        return G_SOURCE_REMOVE;
      },
      this);
}

void GtkShell::reveal_card() {
  if (!card_pending_) return;
  card_pending_ = false;
  if (card_grace_source_) {
    g_source_remove(card_grace_source_);
    card_grace_source_ = 0;
  }
  windows_.when_pages_started([this] {
    if (GtkWindow* card = windows_.window(WindowLabel::popup)) {
      show_and_focus(card, card_focus_time_);
      SKRIVO_TRACE("card shown");
    }
  });
}

void GtkShell::hide_card() {
  card_pending_ = false;
  if (card_grace_source_) {
    g_source_remove(card_grace_source_);
    card_grace_source_ = 0;
  }
  if (GtkWindow* card = windows_.window(WindowLabel::popup)) gtk_widget_hide(GTK_WIDGET(card));
}

void GtkShell::hide_panel() {
  if (GtkWindow* panel = windows_.window(WindowLabel::panel)) gtk_widget_hide(GTK_WIDGET(panel));
  std::lock_guard lock(panel_mutex_);
  panel_memory_.hidden_at = std::chrono::steady_clock::now();
}

std::optional<Rect> GtkShell::panel_anchor() {
  std::lock_guard lock(panel_mutex_);
  return panel_memory_.icon;
}

void GtkShell::show_settings_window() {
  windows_.when_pages_started([this] {
    GtkWindow* settings = windows_.window(WindowLabel::settings);
    if (!settings) return;
    gtk_widget_show(GTK_WIDGET(settings));
    gtk_window_deiconify(settings);
    show_and_focus(settings, 0);
  });
}

Status GtkShell::fit_popup(double height) {
  auto h = popup_fit_height(height);
  if (!h) return fail(h.error());
  GtkWindow* card = windows_.window(WindowLabel::popup);
  if (!card) return {};
  PopupMemory memory;
  {
    std::lock_guard lock(popup_mutex_);
    memory = popup_memory_;
  }
  const PopupFit plan = plan_fit_popup(memory, content_rect(card), read_monitors(), *h);
  if (plan.placement) {
    auto set = set_content_rect(card, plan.placement->rect, plan.placement->monitor.scale);
    if (!set) return set;
    std::lock_guard lock(popup_mutex_);
    popup_memory_ = plan.placement;
  } else if (plan.size) {
    gtk_window_resize(card, static_cast<gint>(plan.size->width), static_cast<gint>(plan.size->height));
  }
  reveal_card();
  return {};
}

Status GtkShell::fit_panel(double height) {
  auto h = panel_fit_height(height);
  if (!h) return fail(h.error());
  PanelMemory memory;
  {
    std::lock_guard lock(panel_mutex_);
    panel_memory_.height = *h;
    memory = panel_memory_;
  }
  GtkWindow* panel = windows_.window(WindowLabel::panel);
  if (!panel) return {};
  const PanelFit plan = plan_fit_panel(memory, content_rect(panel), *h);
  if (plan.content_rect) {
    const double scale = memory.monitor ? memory.monitor->scale : 1.0;
    return set_content_rect(panel, *plan.content_rect, scale);
  }
  if (plan.size) {
    gtk_window_resize(panel, static_cast<gint>(plan.size->width), static_cast<gint>(plan.size->height));
  }
  return {};
}

void GtkShell::toggle_panel_from_tray(const Rect& icon) {
  GtkWindow* panel = windows_.window(WindowLabel::panel);
  if (!panel) return;
  PanelMemory memory;
  {
    std::lock_guard lock(panel_mutex_);
    memory = panel_memory_;
  }
  switch (tray_left_click(gtk_widget_get_visible(GTK_WIDGET(panel)), memory.hidden_at,
                          std::chrono::steady_clock::now())) {
    case TrayClick::hide_panel:
      hide_panel();
      return;
    case TrayClick::ignore:
      return;
    case TrayClick::show_panel:
      break;
  }
  if (auto placement = place_panel(read_monitors(), icon, memory.height)) {
    (void)set_content_rect(panel, placement->rect, placement->monitor.scale);
    std::lock_guard lock(panel_mutex_);
    remember_panel_placement(panel_memory_, icon, *placement);
  }
  show_and_focus(panel, gtk_get_current_event_time());
  windows_.emit("panel:open");
}

void GtkShell::quit(int exit_code) {
  exit_code_ = exit_code;
  gtk_main_quit();
}

}  // namespace skrivo::linux_platform

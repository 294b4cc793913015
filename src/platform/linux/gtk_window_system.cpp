#include "gtk_window_system.hpp"

#include <gdk/gdkx.h>
#undef Status  // Xlib names a type so; the core has its own

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "main_thread.hpp"
#include "placement/content_rect.hpp"
#include "trace.hpp"
#include "unseen_window.hpp"

namespace skrivo::linux_platform {
namespace {

std::size_t index_of(WindowLabel label) {
  return static_cast<std::size_t>(label);
}

// GDK counts in application pixels; the core in physical ones.
double window_scale(GtkWindow* window) {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window));
}

// Where the content sits inside the frame a window manager put around it, in application pixels.
// Read in one request, so that a frame being moved right now cannot make it look shifted.
std::optional<WindowPosition> content_offset_in_frame(GdkWindow* gdk) {
  if (!GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
  GdkDisplay* display = gdk_window_get_display(gdk);
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const ::Window content = GDK_WINDOW_XID(gdk);
  gdk_x11_display_error_trap_push(display);
  ::Window frame = content;
  bool found = false;
  for (int depth = 0; depth < 8 && !found; ++depth) {  // frames nest a few levels at most
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x, frame, &root, &parent, &children, &count) == 0) break;
    if (children) XFree(children);
    if (parent == root || parent == 0) {
      found = true;
    } else {
      frame = parent;
    }
  }
  int at_x = 0;
  int at_y = 0;
  ::Window child = 0;
  const bool translated =
      found &&
      (frame == content || XTranslateCoordinates(x, content, frame, 0, 0, &at_x, &at_y, &child));
  if (gdk_x11_display_error_trap_pop(display) != 0 || !translated) return std::nullopt;
  const int scale = gdk_window_get_scale_factor(gdk);
  return WindowPosition{at_x / scale, at_y / scale};
}

}  // namespace

GtkWindowSystem::~GtkWindowSystem() {
  for (auto& [id, timer] : timers_) g_source_remove(timer->source);
}

void GtkWindowSystem::post(std::function<void()> work) {
  post_to_main(std::move(work));
}

platform::TimerId GtkWindowSystem::start_timer(std::chrono::milliseconds delay,
                                               std::function<void()> fire) {
  const platform::TimerId id = next_timer_++;
  auto timer = std::make_unique<Timer>(Timer{this, id, 0, std::move(fire)});
  timer->source = g_timeout_add(
      static_cast<guint>(std::max<std::int64_t>(0, delay.count())),
      [](gpointer data) -> gboolean {
        auto* due = static_cast<Timer*>(data);
        GtkWindowSystem* owner = due->owner;
        auto node = owner->timers_.extract(due->id);
        node.mapped()->fire();
        return G_SOURCE_REMOVE;
      },
      timer.get());
  timers_.emplace(id, std::move(timer));
  return id;
}

void GtkWindowSystem::cancel_timer(platform::TimerId timer) {
  auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  g_source_remove(found->second->source);
  timers_.erase(found);
}

Status GtkWindowSystem::create_window(WindowLabel label, const platform::WindowLook& look) {
  return windows_.create(label, look);
}

Status GtkWindowSystem::start_pages() {
  return windows_.start_pages();
}

void GtkWindowSystem::show(WindowLabel label) {
  GtkWindow* window = windows_.window(label);
  if (!window) return;
  if (std::exchange(unseen_[index_of(label)], false)) {
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, TRUE);
    set_unseen_shape(GTK_WIDGET(window), false);
  }
  gtk_widget_show(GTK_WIDGET(window));
}

void GtkWindowSystem::show_unseen(WindowLabel label) {
  GtkWindow* window = windows_.window(label);
  if (!window || gtk_widget_get_visible(GTK_WIDGET(window))) return;
  unseen_[index_of(label)] = true;
  // Neither the window manager nor a click may give it the focus while it is out of sight.
  gtk_window_set_accept_focus(window, FALSE);
  gtk_window_set_focus_on_map(window, FALSE);
  if (!std::exchange(ready_for_unseen_[index_of(label)], true)) {
    if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window)))
      ready_to_show_unseen_content(gdk);
  }
  set_unseen_shape(GTK_WIDGET(window), true);
  gtk_widget_show(GTK_WIDGET(window));
}

void GtkWindowSystem::hide(WindowLabel label) {
  GtkWindow* window = windows_.window(label);
  if (!window) return;
  gtk_widget_hide(GTK_WIDGET(window));
  if (std::exchange(unseen_[index_of(label)], false)) {
    gtk_window_set_accept_focus(window, TRUE);
    gtk_window_set_focus_on_map(window, TRUE);
    set_unseen_shape(GTK_WIDGET(window), false);
  }
}

void GtkWindowSystem::restore(WindowLabel label) {
  if (GtkWindow* window = windows_.window(label)) gtk_window_deiconify(window);
}

void GtkWindowSystem::focus(WindowLabel label, platform::ActivationToken token) {
  GtkWindow* window = windows_.window(label);
  if (!window) return;
  guint32 time = token.value ? token.value : gtk_get_current_event_time();
  gtk_window_present_with_time(window, time);
  // Window managers refuse a plain present for a window that was not just clicked.
  if (GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window))) {
    gdk_window_focus(gdk, time ? time : gdk_x11_get_server_time(gdk));
  }
}

bool GtkWindowSystem::is_visible(WindowLabel label) {
  GtkWindow* window = windows_.window(label);
  return window && gtk_widget_get_visible(GTK_WIDGET(window)) && !unseen_[index_of(label)];
}

std::optional<Rect> GtkWindowSystem::content_rect(WindowLabel label) {
  GtkWindow* window = windows_.window(label);
  if (!window) return std::nullopt;
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_widget_get_visible(GTK_WIDGET(window))) return placed_[index_of(label)];
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gdk, &x, &y);
  const double s = window_scale(window);
  return Rect{x * s, y * s, gtk_widget_get_allocated_width(GTK_WIDGET(window)) * s,
              gtk_widget_get_allocated_height(GTK_WIDGET(window)) * s};
}

Status GtkWindowSystem::set_content_rect(WindowLabel label, const Rect& rect) {
  GtkWindow* window = windows_.window(label);
  if (!window) return {};
  placed_[index_of(label)] = rect;
  const double s = window_scale(window);
  const Rect logical{rect.x / s, rect.y / s, rect.width / s, rect.height / s};
  const ContentRectStart start = skrivo::set_content_rect(logical);
  const auto width = static_cast<gint>(std::max<std::uint32_t>(1, start.size.width));
  const auto height = static_cast<gint>(std::max<std::uint32_t>(1, start.size.height));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
    // Kept by GTK and asked for when the window maps.
    gtk_window_move(window, start.position.x, start.position.y);
    gtk_window_resize(window, width, height);
    return {};
  }
  // Place and size in one request. Asked for one after the other, a window manager that has not
  // yet taken the move sees the window grow from where it was and may push it back on screen.
  // A window manager places the frame it adds where asked: shifted back by the content's offset
  // inside it, the content lands where it was meant to.
  const WindowPosition at = content_rect_final_position(
      start.position, {0, 0}, content_offset_in_frame(gdk).value_or(WindowPosition{0, 0}));
  SKRIVO_TRACE("content rect %s: %d,%d %dx%d, asked at %d,%d",
               std::string(window_name(label)).c_str(), start.position.x, start.position.y, width,
               height, at.x, at.y);
  gtk_window_resize(window, width, height);  // GTK's own record, so that it asks for nothing else
  gdk_window_move_resize(gdk, at.x, at.y, width, height);
  return {};
}

Status GtkWindowSystem::set_content_size(WindowLabel label, const LogicalSize& size) {
  GtkWindow* window = windows_.window(label);
  if (!window) return {};
  const auto width = static_cast<gint>(std::lround(std::max(1.0, size.width)));
  const auto height = static_cast<gint>(std::lround(std::max(1.0, size.height)));
  gtk_window_resize(window, width, height);
  if (auto& placed = placed_[index_of(label)]) {
    const double s = window_scale(window);
    placed->width = width * s;
    placed->height = height * s;
  }
  return {};
}

void GtkWindowSystem::begin_move(WindowLabel label, double x, double y) {
  GtkWindow* window = windows_.window(label);
  if (!window) return;
  gtk_window_begin_move_drag(window, 1, static_cast<gint>(x), static_cast<gint>(y),
                             gtk_get_current_event_time());
}

std::optional<Point> GtkWindowSystem::pointer() {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* device = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!device) return std::nullopt;
  int x = 0;
  int y = 0;
  GdkScreen* screen = nullptr;
  gdk_device_get_position(device, &screen, &x, &y);
  const int scale = gdk_monitor_get_scale_factor(gdk_display_get_monitor_at_point(display, x, y));
  return Point{static_cast<double>(x) * scale, static_cast<double>(y) * scale};
}

std::vector<Monitor> GtkWindowSystem::monitors() {
  return monitors_.current();
}

void GtkWindowSystem::deliver_event(WindowLabel label, std::string_view event,
                                    std::string_view early_answers) {
  windows_.deliver_event(label, event, early_answers);
}

void GtkWindowSystem::quit(int exit_code) {
  exit_code_ = exit_code;
  gtk_main_quit();
}

}  // namespace skrivo::linux_platform

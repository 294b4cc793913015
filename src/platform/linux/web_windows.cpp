#include "web_windows.hpp"

#include <cmath>
#include <utility>

#include "app/build_config.hpp"
#include "trace.hpp"

namespace skrivo::linux_platform {
namespace {

std::size_t index_of(WindowLabel label) {
  return static_cast<std::size_t>(label);
}

gint whole(double logical) {
  return static_cast<gint>(std::lround(logical));
}

}  // namespace

WebWindows::WebWindows(std::filesystem::path page_module) : page_module_(std::move(page_module)) {
  for (WindowLabel label : kAllWindows) {
    slots_[index_of(label)].owner = this;
    slots_[index_of(label)].label = label;
  }
}

WebWindows::~WebWindows() {
  for (Slot& slot : slots_) {
    if (slot.window) gtk_widget_destroy(slot.window);
  }
}

void WebWindows::connect(platform::WindowEvents events, platform::PageHooks hooks) {
  events_ = std::move(events);
  static_cast<platform::PageHooks&>(hooks_) = std::move(hooks);
}

void WebWindows::take_pages_from(std::shared_ptr<platform::HttpClient> server, std::string token) {
  hooks_.page_server = std::move(server);
  hooks_.page_server_token = std::move(token);
}

Status WebWindows::create(WindowLabel label, const platform::WindowLook& look) {
  Slot& slot = slots_[index_of(label)];
  if (slot.window) return {};

  slot.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(slot.window);
  gtk_window_set_title(window, look.title);
  gtk_window_set_default_size(window, whole(look.width), whole(look.height));
  gtk_window_set_icon_name(window, std::string(kIdentifier).c_str());
  if (look.framed) {
    GdkGeometry minimum{};
    minimum.min_width = whole(look.min_width);
    minimum.min_height = whole(look.min_height);
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else {
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    if (look.on_all_desktops) gtk_window_stick(window);
  }
  g_signal_connect(slot.window, "focus-out-event", G_CALLBACK(&on_focus_out), &slot);
  g_signal_connect(slot.window, "delete-event", G_CALLBACK(&on_delete), &slot);
  gtk_widget_realize(slot.window);
  returned_keys_.watch(slot.window);

  if (!views_) {
    waiting_for_page_.push_back(label);
    return {};
  }
  return views_->attach(label, slot.window);
}

Status WebWindows::start_pages() {
  if (started_) return *started_;
  auto loaded = load_page_views(page_module_, hooks_);
  if (!loaded) {
    started_ = fail(loaded.error());
    return *started_;
  }
  views_ = std::move(*loaded);
  started_ = Status{};
  for (WindowLabel label : std::exchange(waiting_for_page_, {})) {
    Slot& slot = slots_[index_of(label)];
    if (!slot.window) continue;
    // A page that cannot be made leaves its window empty; the others run on.
    if (auto attached = views_->attach(label, slot.window); !attached) {
      g_printerr("%s\n", attached.error().c_str());
    }
  }
  return *started_;
}

GtkWindow* WebWindows::window(WindowLabel label) const {
  const Slot& slot = slots_[index_of(label)];
  return slot.window ? GTK_WINDOW(slot.window) : nullptr;
}

void WebWindows::deliver_event(WindowLabel label, std::string_view event,
                               std::string_view early_answers) {
  if (views_) views_->deliver_event(label, event, early_answers);
}

void WebWindows::run_script(WindowLabel label, const std::string& body, PageAnswer done) {
  if (!views_) {
    done(false, "the pages have not started");
    return;
  }
  views_->run_script(label, body, std::move(done));
}

gboolean WebWindows::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  slot.owner->events_.focus_lost(slot.label);
  return FALSE;
}

gboolean WebWindows::on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  slot.owner->events_.close_requested(slot.label);
  return TRUE;  // never destroyed: the rules hide it
}

}  // namespace skrivo::linux_platform

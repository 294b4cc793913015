#include "web_windows.hpp"

#include <utility>

#include "main_thread.hpp"
#include "trace.hpp"

namespace skrivo::linux_platform {
namespace {

struct WindowLook {
  const char* title;
  int width;
  int height;
  bool framed;
};

WindowLook look_of(WindowLabel label) {
  switch (label) {
    case WindowLabel::popup: return {"Skrivo", 360, 420, false};
    case WindowLabel::panel: return {"Skrivo", 340, 420, false};
    case WindowLabel::settings: return {"Skrivo Settings", 520, 680, true};
  }
  return {"Skrivo", 360, 420, false};
}

std::size_t index_of(WindowLabel label) { return static_cast<std::size_t>(label); }

}  // namespace

WebWindows::WebWindows(CommandSink sink, std::function<void(WindowLabel)> focus_lost,
                       std::filesystem::path page_module)
    : sink_(std::move(sink)), focus_lost_(std::move(focus_lost)), page_module_(std::move(page_module)) {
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

Status WebWindows::create(WindowLabel label) {
  Slot& slot = slots_[index_of(label)];
  if (slot.window) return {};
  const WindowLook look = look_of(label);

  slot.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(slot.window);
  gtk_window_set_title(window, look.title);
  gtk_window_set_default_size(window, look.width, look.height);
  gtk_window_set_icon_name(window, "app.skrivo.desktop");
  if (look.framed) {
    GdkGeometry minimum{};
    minimum.min_width = 440;
    minimum.min_height = 520;
    gtk_window_set_geometry_hints(window, nullptr, &minimum, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  } else {
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    if (label == WindowLabel::panel) gtk_window_stick(window);
  }
  g_signal_connect(slot.window, "focus-out-event", G_CALLBACK(&on_focus_out), &slot);
  g_signal_connect(slot.window, "delete-event", G_CALLBACK(&on_delete), &slot);
  g_signal_connect(slot.window, "destroy", G_CALLBACK(&on_destroy), &slot);
  gtk_widget_realize(slot.window);

  if (!views_) {
    waiting_for_page_.push_back(label);
    return {};
  }
  return views_->attach(label, slot.window);
}

Status WebWindows::start_pages() {
  if (started_) return *started_;
  SKRIVO_TRACE("pages starting");
  auto loaded = load_page_views(page_module_, [this](WindowLabel label, const std::string& message,
                                                     PageAnswer answer) {
    on_page_call(label, message, std::move(answer));
  });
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
  for (const std::string& event : std::exchange(events_before_start_, {})) views_->emit(event);
  for (auto& then : std::exchange(after_start_, {})) then();
  return *started_;
}

void WebWindows::when_pages_started(std::function<void()> then) {
  if (views_) {
    then();
  } else {
    after_start_.push_back(std::move(then));
  }
}

GtkWindow* WebWindows::window(WindowLabel label) const {
  const Slot& slot = slots_[index_of(label)];
  return slot.window ? GTK_WINDOW(slot.window) : nullptr;
}

void WebWindows::emit(std::string_view event) {
  if (views_) {
    views_->emit(event);
  } else {
    events_before_start_.emplace_back(event);
  }
}

void WebWindows::run_script(WindowLabel label, const std::string& body, PageAnswer done) {
  if (!views_) {
    done(false, "the pages have not started");
    return;
  }
  views_->run_script(label, body, std::move(done));
}

void WebWindows::on_page_call(WindowLabel label, const std::string& text, PageAnswer answer) {
  // Handlers answer from any thread; the page hears the answer on the main thread.
  Reply reply([answer = std::move(answer)](CommandOutcome outcome) {
    post_to_main([answer, outcome = std::move(outcome)] {
      if (outcome) {
        answer(true, outcome->dump());
      } else {
        answer(false, outcome.error());
      }
    });
  });
  Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  auto command = message.is_object() ? message.find("command") : message.end();
  if (!message.is_object() || command == message.end() || !command->is_string()) {
    reply.fail(failure::error);
    return;
  }
  Json args = message.contains("args") ? message["args"] : Json::object();
  const std::string name = command->get<std::string>();
  if (tracing()) g_printerr("command %s from %s\n", name.c_str(), std::string(window_name(label)).c_str());
  if (name == "__drag__") {
    if (may_drag_own_window(label)) start_drag(slots_[index_of(label)], args);
    reply.ok();
    return;
  }
  sink_(label, name, std::move(args), std::move(reply));
}

void WebWindows::start_drag(Slot& slot, const Json& args) {
  if (!slot.window || !args.is_object()) return;
  const auto x = args.value("x", 0.0);
  const auto y = args.value("y", 0.0);
  gtk_window_begin_move_drag(GTK_WINDOW(slot.window), 1, static_cast<gint>(x), static_cast<gint>(y),
                             gtk_get_current_event_time());
}

gboolean WebWindows::on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  if (slot.label != WindowLabel::settings) slot.owner->focus_lost_(slot.label);
  return FALSE;
}

gboolean WebWindows::on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  if (slot.label != WindowLabel::settings) return FALSE;  // the card and the panel close for good
  gtk_widget_hide(widget);
  return TRUE;
}

void WebWindows::on_destroy(GtkWidget*, gpointer data) {
  static_cast<Slot*>(data)->window = nullptr;
}

}  // namespace skrivo::linux_platform

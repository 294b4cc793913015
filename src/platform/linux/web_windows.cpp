#include "web_windows.hpp"

#include <jsc/jsc.h>

#include "bridge_script.hpp"
#include "main_thread.hpp"
#include "page_scheme.hpp"
#include "trace.hpp"

namespace skrivo::linux_platform {
namespace {

struct WindowLook {
  const char* page;
  const char* title;
  int width;
  int height;
  bool framed;
};

WindowLook look_of(WindowLabel label) {
  switch (label) {
    case WindowLabel::popup: return {"popup.html", "Skrivo", 360, 420, false};
    case WindowLabel::panel: return {"panel.html", "Skrivo", 340, 420, false};
    case WindowLabel::settings: return {"settings.html", "Skrivo Settings", 520, 680, true};
  }
  return {"popup.html", "Skrivo", 360, 420, false};
}

std::size_t index_of(WindowLabel label) { return static_cast<std::size_t>(label); }

// Holds what a late reply needs: the reply handle and the page's script context.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(c) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
};

void answer_on_main(std::shared_ptr<PendingReply> pending, CommandOutcome outcome) {
  post_to_main([pending, outcome = std::move(outcome)] {
    if (g_strcmp0(g_getenv("SKRIVO_TRACE"), "1") == 0) {
      g_printerr("answer %s\n", outcome ? "ok" : outcome.error().c_str());
    }
    if (outcome) {
      g_autoptr(JSCValue) value = jsc_value_new_from_json(pending->context, outcome->dump().c_str());
      if (value) {
        webkit_script_message_reply_return_value(pending->reply, value);
        return;
      }
      webkit_script_message_reply_return_error_message(pending->reply, "error");
      return;
    }
    webkit_script_message_reply_return_error_message(pending->reply, outcome.error().c_str());
  });
}

}  // namespace

WebWindows::WebWindows(CommandSink sink, std::function<void(WindowLabel)> focus_lost)
    : sink_(std::move(sink)), focus_lost_(std::move(focus_lost)) {
  for (WindowLabel label : kAllWindows) {
    slots_[index_of(label)].owner = this;
    slots_[index_of(label)].label = label;
  }
}

WebWindows::~WebWindows() {
  for (Slot& slot : slots_) {
    if (slot.window) gtk_widget_destroy(slot.window);
  }
  if (context_) g_object_unref(context_);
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

  if (!pages_started_) {
    waiting_for_view_.push_back(&slot);
    return {};
  }
  return make_view(slot);
}

void WebWindows::start_pages() {
  if (pages_started_) return;
  pages_started_ = true;
  SKRIVO_TRACE("pages starting");
  // Nothing the pages do is written under the user's home.
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_page_scheme(context_);
  auto waiting = std::move(waiting_for_view_);
  waiting_for_view_.clear();
  for (Slot* slot : waiting) {
    if (!slot->window) continue;
    // Without its bridge a page can do nothing; the window stays empty and the rest run on.
    if (auto made = make_view(*slot); !made) g_printerr("%s\n", made.error().c_str());
  }
}

Status WebWindows::make_view(Slot& slot) {
  const WindowLook look = look_of(slot.label);
  slot.content = webkit_user_content_manager_new();
  g_autoptr(WebKitUserScript) script = webkit_user_script_new(
      kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      nullptr, nullptr);
  webkit_user_content_manager_add_script(slot.content, script);
  g_signal_connect(slot.content, "script-message-with-reply-received::skrivo", G_CALLBACK(&on_message),
                   &slot);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(slot.content, "skrivo",
                                                                             nullptr)) {
    g_object_unref(slot.content);
    slot.content = nullptr;
    return fail("cannot register the page bridge");
  }

  // Settings are given at construction: changing the compositing policy of a view that exists
  // stalls its first load. Compositing off costs these pages nothing and saves memory.
  WebKitSettings* initial = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
      "enable-developer-extras", FALSE, "javascript-can-access-clipboard", FALSE, nullptr);
  // One web process for all three pages, each with its own content manager.
  GObject* view = first_view_
                      ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                              "user-content-manager", slot.content, "settings",
                                              initial, nullptr))
                      : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                              "user-content-manager", slot.content, "settings",
                                              initial, nullptr));
  g_object_unref(initial);
  slot.view = WEBKIT_WEB_VIEW(view);
  g_object_unref(slot.content);  // the view holds it from here on
  if (!first_view_) first_view_ = slot.view;
  WebKitSettings* settings = webkit_web_view_get_settings(slot.view);
  // SKRIVO_TRACE=1 shows the pages' console and load failures; they never hold a secret.
  if (tracing()) {
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    g_signal_connect(slot.view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
                       g_printerr("page failed to load: %s: %s\n", uri, error->message);
                       return FALSE;
                     }),
                     nullptr);
    g_signal_connect(slot.view, "load-changed", G_CALLBACK(+[](WebKitWebView* loading, WebKitLoadEvent event, gpointer) {
                       g_printerr("page %s: load event %d\n", webkit_web_view_get_uri(loading), static_cast<int>(event));
                     }),
                     nullptr);
  }
  GdkRGBA transparent = {0, 0, 0, 0};
  if (!look.framed) webkit_web_view_set_background_color(slot.view, &transparent);
  g_signal_connect(slot.view, "load-changed", G_CALLBACK(&on_load_changed), &slot);
  g_signal_connect(slot.view, "web-process-terminated", G_CALLBACK(&on_process_terminated), this);
  gtk_container_add(GTK_CONTAINER(slot.window), GTK_WIDGET(slot.view));
  gtk_widget_show(GTK_WIDGET(slot.view));

  const std::string uri = std::string(kPageOrigin) + "/" + look.page;
  webkit_web_view_load_uri(slot.view, uri.c_str());
  return {};
}

GtkWindow* WebWindows::window(WindowLabel label) const {
  const Slot& slot = slots_[index_of(label)];
  return slot.window ? GTK_WINDOW(slot.window) : nullptr;
}

void WebWindows::emit(std::string_view event) {
  for (Slot& slot : slots_) {
    if (!slot.view) continue;
    if (slot.ready) {
      deliver(slot, std::string(event));
    } else {
      slot.held_events.emplace_back(event);
    }
  }
}

void WebWindows::deliver(Slot& slot, const std::string& event) {
  const std::string script =
      "window.__SKRIVO_EMIT__ && window.__SKRIVO_EMIT__(" + Json(event).dump() + ");";
  webkit_web_view_evaluate_javascript(slot.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

gboolean WebWindows::on_message(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  auto pending = std::make_shared<PendingReply>(
      webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  Reply answer([pending](CommandOutcome outcome) { answer_on_main(pending, std::move(outcome)); });

  g_autofree char* text = jsc_value_to_json(value, 0);
  Json message = text ? Json::parse(text, nullptr, /*allow_exceptions=*/false) : Json();
  auto command = message.is_object() ? message.find("command") : message.end();
  if (!message.is_object() || command == message.end() || !command->is_string()) {
    answer.fail("error");
    return TRUE;
  }
  Json args = message.contains("args") ? message["args"] : Json::object();
  const std::string name = command->get<std::string>();
  if (g_strcmp0(g_getenv("SKRIVO_TRACE"), "1") == 0) {
    g_printerr("command %s from %s\n", name.c_str(), std::string(window_name(slot.label)).c_str());
  }
  if (name == "__drag__") {
    if (may_drag_own_window(slot.label)) slot.owner->start_drag(slot, args);
    answer.ok();
    return TRUE;
  }
  slot.owner->sink_(slot.label, name, std::move(args), std::move(answer));
  return TRUE;
}

void WebWindows::start_drag(Slot& slot, const Json& args) {
  if (!slot.window || !args.is_object()) return;
  const auto x = args.value("x", 0.0);
  const auto y = args.value("y", 0.0);
  gtk_window_begin_move_drag(GTK_WINDOW(slot.window), 1, static_cast<gint>(x), static_cast<gint>(y),
                             gtk_get_current_event_time());
}

void WebWindows::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  if (event == WEBKIT_LOAD_STARTED) slot.ready = false;
  if (event != WEBKIT_LOAD_FINISHED) return;
  slot.ready = true;
  auto held = std::move(slot.held_events);
  slot.held_events.clear();
  for (const std::string& name : held) slot.owner->deliver(slot, name);
}

void WebWindows::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                       gpointer data) {
  // The three pages share the process, so every one of them starts over.
  auto* self = static_cast<WebWindows*>(data);
  for (Slot& slot : self->slots_) {
    if (slot.view) {
      slot.ready = false;
      webkit_web_view_reload(slot.view);
    }
  }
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
  Slot& slot = *static_cast<Slot*>(data);
  if (slot.view == slot.owner->first_view_) slot.owner->first_view_ = nullptr;
  slot.window = nullptr;
  slot.view = nullptr;
  slot.content = nullptr;
  slot.ready = false;
  slot.held_events.clear();
}

}  // namespace skrivo::linux_platform

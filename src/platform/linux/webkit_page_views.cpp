// The page module: WebKitGTK views in one shared web process, one content manager per window so
// that a call's window is known from the handler it arrives on, pages served from the built-in
// table (or Vite's server in a development build). What happens to a page (loaded, failed to load,
// its web process ended or stopped answering) is told to the core's page host, which holds events
// until the page has loaded and decides what is loaded again; the shared process ending is told
// by each view, and each reloads its own page. Nothing but our pages
// is ever shown: other addresses, new windows and dropped links are refused, and only our pages
// get the bridge and are heard.

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/page_host.hpp"
#include "page_scheme.hpp"
#include "page_views.hpp"
#include "trace.hpp"

namespace skrivo::linux_platform {
namespace {

std::size_t index_of(WindowLabel label) {
  return static_cast<std::size_t>(label);
}

// A load that did not fail: one we cancelled (a navigation refused, a reload over a load) leaves
// the page as it was.
bool load_stopped_by_us(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
}

const char* termination_name(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "was ended";
  }
  return "ended";
}

// What a late answer needs: the reply handle and the page's script context.
struct PendingReply {
  PendingReply(WebKitScriptMessageReply* r, JSCContext* c) : reply(r), context(c) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void give_answer(PendingReply& pending, bool ok, const std::string& value) {
  if (tracing()) g_printerr("answer %s\n", ok ? "ok" : value.c_str());
  if (ok) {
    g_autoptr(JSCValue) result = jsc_value_new_from_json(pending.context, value.c_str());
    if (result) {
      webkit_script_message_reply_return_value(pending.reply, result);
      return;
    }
    webkit_script_message_reply_return_error_message(pending.reply, "error");
    return;
  }
  webkit_script_message_reply_return_error_message(pending.reply, value.c_str());
}

class WebKitPageViews final : public PageViews {
 public:
  explicit WebKitPageViews(PageViewsHooks hooks)
      : hooks_(std::move(hooks)),
        // WebKitGTK reports no end of the engine as a whole, only each view's loss of the web
        // process: there is nothing to drop, and starting again loads every page again.
        host_(hooks_, pages::PageEngine{[this](WindowLabel label) { return reload(label); }, [] {},
                                        [this] {
                                          for (WindowLabel label : kAllWindows) reload(label);
                                        },
                                        [this](const std::string& what) { tell_given_up(what); }}) {
    // Nothing the pages do is written under the user's home.
    context_ = webkit_web_context_new_ephemeral();
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    register_page_scheme(context_, hooks_.page_server, hooks_.page_server_token);
    for (WindowLabel label : kAllWindows) {
      slots_[index_of(label)].owner = this;
      slots_[index_of(label)].label = label;
    }
  }
  ~WebKitPageViews() override { g_object_unref(context_); }
  WebKitPageViews(const WebKitPageViews&) = delete;
  WebKitPageViews& operator=(const WebKitPageViews&) = delete;

  Status attach(WindowLabel label, GtkWidget* window) override;
  void deliver_event(WindowLabel label, std::string_view event,
                     std::string_view early_answers) override;
  void run_script(WindowLabel label, const std::string& body, PageAnswer done) override;

 private:
  struct Slot {
    WebKitPageViews* owner = nullptr;
    WindowLabel label = WindowLabel::popup;
    WebKitWebView* view = nullptr;
    bool load_failed = false;  // the load under way failed
  };

  // The page's address, not the view's reload: after a failed load the view holds no document of
  // ours to reload.
  bool reload(WindowLabel label) {
    Slot& slot = slots_[index_of(label)];
    if (!slot.view) return false;
    webkit_web_view_load_uri(slot.view, page_uri(label).c_str());
    return true;
  }
  static std::string page_uri(WindowLabel label) {
    return std::string(kPageOrigin) + "/" + pages::page_file(label);
  }
  // Said once, however many pages are given up.
  void tell_given_up(const std::string& what) {
    g_printerr("%s\n", what.c_str());
    if (told_given_up_) return;
    told_given_up_ = true;
    g_printerr("Quit Skrivo from its icon in the tray and start it again.\n");
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value,
                             WebKitScriptMessageReply* reply, gpointer slot);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer slot);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                 gpointer slot);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                    gpointer slot);
  static void on_responsive_changed(GObject* view, GParamSpec*, gpointer slot);
  static void on_view_destroyed(GtkWidget*, gpointer slot);

  PageViewsHooks hooks_;
  pages::PageHost host_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* first_view_ = nullptr;
  std::array<Slot, 3> slots_;
  bool told_given_up_ = false;
};

Status WebKitPageViews::attach(WindowLabel label, GtkWidget* window) {
  Slot& slot = slots_[index_of(label)];
  if (slot.view) return {};
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // Should anything else ever load in the view, it does not get the bridge.
  const std::string our_pages = std::string(kPageOrigin) + "/*";
  const char* const allowed[] = {our_pages.c_str(), nullptr};
  g_autoptr(WebKitUserScript) script =
      webkit_user_script_new(hooks_.bridge_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allowed, nullptr);
  webkit_user_content_manager_add_script(content, script);
  g_signal_connect(content, "script-message-with-reply-received::skrivo", G_CALLBACK(&on_message),
                   &slot);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "skrivo",
                                                                              nullptr)) {
    g_object_unref(content);
    return fail("cannot register the page bridge");
  }

  // Settings are given at construction: changing the compositing policy of a view that exists
  // stalls its first load. Compositing off costs these pages nothing and saves memory.
  WebKitSettings* initial = webkit_settings_new_with_settings(
      "hardware-acceleration-policy", WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
      "enable-developer-extras", FALSE, "javascript-can-access-clipboard", FALSE, nullptr);
  // One web process for all three pages, each with its own content manager: a process for each
  // page costs about 60 MB more. When it ends, every view says so and reloads its page.
  GObject* view =
      first_view_
          ? G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", first_view_,
                                  "user-content-manager", content, "settings", initial, nullptr))
          : G_OBJECT(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                  "user-content-manager", content, "settings", initial, nullptr));
  g_object_unref(initial);
  g_object_unref(content);  // the view holds it from here on
  slot.view = WEBKIT_WEB_VIEW(view);
  if (!first_view_) first_view_ = slot.view;
  // SKRIVO_TRACE=1 shows the pages' console and load failures; they never hold a secret.
  if (tracing()) {
    webkit_settings_set_enable_write_console_messages_to_stdout(
        webkit_web_view_get_settings(slot.view), TRUE);
    g_signal_connect(
        slot.view, "load-failed",
        G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
          g_printerr("page failed to load: %s: %s\n", uri, error->message);
          return FALSE;
        }),
        nullptr);
    g_signal_connect(slot.view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* loading, WebKitLoadEvent event, gpointer) {
                       g_printerr("page %s: load event %d\n", webkit_web_view_get_uri(loading),
                                  static_cast<int>(event));
                     }),
                     nullptr);
  }
  GdkRGBA transparent = {0, 0, 0, 0};
  if (label != WindowLabel::settings) webkit_web_view_set_background_color(slot.view, &transparent);
  g_signal_connect(slot.view, "decide-policy", G_CALLBACK(&on_decide_policy), nullptr);
  // A link or file dropped on a window would load in it: the views take no drops at all.
  gtk_drag_dest_unset(GTK_WIDGET(slot.view));
  g_signal_connect(slot.view, "load-changed", G_CALLBACK(&on_load_changed), &slot);
  g_signal_connect(slot.view, "load-failed", G_CALLBACK(&on_load_failed), &slot);
  g_signal_connect(slot.view, "web-process-terminated", G_CALLBACK(&on_process_terminated), &slot);
  g_signal_connect(slot.view, "notify::is-web-process-responsive",
                   G_CALLBACK(&on_responsive_changed), &slot);
  g_signal_connect(slot.view, "destroy", G_CALLBACK(&on_view_destroyed), &slot);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(slot.view));
  gtk_widget_show(GTK_WIDGET(slot.view));

  webkit_web_view_load_uri(slot.view, page_uri(label).c_str());
  return {};
}

void WebKitPageViews::deliver_event(WindowLabel label, std::string_view event,
                                    std::string_view early_answers) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.view) return;
  const std::string script = pages::event_script(event, early_answers);
  webkit_web_view_evaluate_javascript(slot.view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void WebKitPageViews::run_script(WindowLabel label, const std::string& body, PageAnswer done) {
  Slot& slot = slots_[index_of(label)];
  if (!slot.view) {
    done(false, "no page in that window");
    return;
  }
  auto* waiting = new PageAnswer(std::move(done));
  webkit_web_view_call_async_javascript_function(
      slot.view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer data) {
        std::unique_ptr<PageAnswer> answer(static_cast<PageAnswer*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, &error);
        if (!value) {
          (*answer)(false, error ? error->message : "error");
          if (error) g_error_free(error);
          return;
        }
        g_autofree char* json =
            jsc_value_is_undefined(value) ? nullptr : jsc_value_to_json(value, 0);
        g_object_unref(value);
        (*answer)(true, json ? json : "null");
      },
      waiting);
}

gboolean WebKitPageViews::on_message(WebKitUserContentManager*, JSCValue* value,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  // The handler is there for any document of the view: only our pages are heard.
  const char* address = slot.view ? webkit_web_view_get_uri(slot.view) : nullptr;
  if (!address || !is_page_address(address)) {
    if (tracing()) g_printerr("message from a page not ours refused\n");
    webkit_script_message_reply_return_error_message(reply, "refused");
    return TRUE;
  }
  auto pending =
      std::make_shared<PendingReply>(webkit_script_message_reply_ref(reply),
                                     JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
  g_autofree char* text = jsc_value_to_json(value, 0);
  slot.owner->hooks_.message(
      slot.label, text ? text : "",
      [pending](bool ok, const std::string& answer) { give_answer(*pending, ok, answer); });
  return TRUE;
}

gboolean WebKitPageViews::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                           WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);  // no page opens a window
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (address && is_page_address(address)) return FALSE;
  if (tracing()) g_printerr("navigation away from our pages refused\n");
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void WebKitPageViews::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  WebKitPageViews& self = *slot.owner;
  if (event == WEBKIT_LOAD_STARTED) {
    slot.load_failed = false;
    self.hooks_.reset(slot.label);
  }
  if (event != WEBKIT_LOAD_FINISHED) return;
  // A load that failed finishes too, after saying so.
  if (std::exchange(slot.load_failed, false)) {
    self.host_.load_failed(slot.label);
  } else {
    self.host_.load_finished(slot.label);
  }
}

gboolean WebKitPageViews::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error,
                                         gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  if (load_stopped_by_us(error)) return FALSE;
  slot.load_failed = true;
  SKRIVO_TRACE("page %s failed to load", std::string(window_name(slot.label)).c_str());
  // No error page of the engine's: its load would count as the page loading, and the host
  // decides what loads next.
  return TRUE;
}

void WebKitPageViews::on_process_terminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason,
                                            gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  SKRIVO_TRACE("page %s: its web process %s", std::string(window_name(slot.label)).c_str(),
               termination_name(reason));
  slot.owner->host_.trouble(slot.label, pages::EngineTrouble::renderer_exited);
}

void WebKitPageViews::on_responsive_changed(GObject* view, GParamSpec*, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  if (webkit_web_view_get_is_web_process_responsive(WEBKIT_WEB_VIEW(view))) return;
  SKRIVO_TRACE("page %s: its web process stopped answering",
               std::string(window_name(slot.label)).c_str());
  slot.owner->host_.trouble(slot.label, pages::EngineTrouble::renderer_unresponsive);
}

void WebKitPageViews::on_view_destroyed(GtkWidget*, gpointer data) {
  Slot& slot = *static_cast<Slot*>(data);
  if (slot.view == slot.owner->first_view_) slot.owner->first_view_ = nullptr;
  slot.view = nullptr;  // only when the windows go: nobody is told any more
}

}  // namespace
}  // namespace skrivo::linux_platform

extern "C" __attribute__((visibility("default"))) skrivo::linux_platform::PageViews*
skrivo_create_page_views(skrivo::linux_platform::PageViewsHooks hooks) {
  return new skrivo::linux_platform::WebKitPageViews(std::move(hooks));
}

#pragma once
// The three windows and the pages in them: one shared web process, one content manager per
// window so that a command's window is known from the handler it arrives on.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "app/window_label.hpp"
#include "commands/reply.hpp"

namespace skrivo::linux_platform {

class WebWindows {
 public:
  // Receives each page call with the window it came from; the reply may come from any thread.
  using CommandSink = std::function<void(WindowLabel, std::string, Json, Reply)>;

  WebWindows(CommandSink sink, std::function<void(WindowLabel)> focus_lost);
  ~WebWindows();
  WebWindows(const WebWindows&) = delete;
  WebWindows& operator=(const WebWindows&) = delete;

  // Creates the window, hidden. Its page loads at once when start_pages has run, and with the
  // others when it runs. Fails when the window or its page bridge cannot be made.
  Status create(WindowLabel label);
  // Creates the web views of the windows made so far and loads their pages. Starting the web
  // engine takes a few hundred milliseconds, so start-up puts it after the tray icon is up.
  // Runs once; later calls do nothing.
  void start_pages();
  // Nothing when the window was never made or was closed for good.
  GtkWindow* window(WindowLabel label) const;
  // Sends an event to every page; a page still loading gets it once it has loaded.
  void emit(std::string_view event);

 private:
  struct Slot {
    WebWindows* owner = nullptr;
    WindowLabel label = WindowLabel::popup;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    bool ready = false;
    std::vector<std::string> held_events;
  };

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer slot);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer slot);
  static void on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer owner);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer slot);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer slot);
  static void on_destroy(GtkWidget*, gpointer slot);

  Status make_view(Slot& slot);
  void deliver(Slot& slot, const std::string& event);
  void start_drag(Slot& slot, const Json& args);

  CommandSink sink_;
  std::function<void(WindowLabel)> focus_lost_;
  WebKitWebContext* context_ = nullptr;
  WebKitWebView* first_view_ = nullptr;
  bool pages_started_ = false;
  std::vector<Slot*> waiting_for_view_;  // in the order the windows were made
  std::array<Slot, 3> slots_;
};

}  // namespace skrivo::linux_platform

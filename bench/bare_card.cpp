// The simplest card a GTK + WebKit program can show, to compare the program's card with: on
// Ctrl+Shift+L (or Ctrl+Shift+ another letter) it reads PRIMARY, writes the word into its page and
// shows its window beside the pointer at once. Escape or a click elsewhere hides it. No tray, no
// service, no rules.
//
// With --fresh it never shows the previous word: the window is mapped with an empty shape, the
// page writes the word and says when that frame was painted, and only then the shape comes off,
// the least a card must do to keep an old frame off the screen.
//
// Usage: bare_card [LETTER] [--fresh] [--title TITLE]   (on an X11 display; prints "ready" once its
// page has loaded)

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "unseen_window.hpp"

namespace {

constexpr const char* kPage = R"HTML(<!doctype html><html><body style="margin:0;background:#fff;
font:600 20px sans-serif;color:#111"><div id="w" style="padding:12px 16px">&nbsp;</div></body></html>)HTML";

struct Card {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  KeyCode key = 0;
  bool fresh = false;
};

void present(Card* card) {
  gtk_window_present_with_time(GTK_WINDOW(card->window),
                               gdk_x11_get_server_time(gtk_widget_get_window(card->window)));
}

void show_word(GtkClipboard*, const gchar* text, gpointer data) {
  auto* card = static_cast<Card*>(data);
  // A JSON string is a script's string literal; bytes that are not UTF-8 become U+FFFD.
  const std::string word = nlohmann::json(text ? text : "")
                               .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string script = "document.getElementById('w').textContent = " + word + ";";
  if (card->fresh)
    script +=
        "requestAnimationFrame(() => setTimeout(() => "
        "window.webkit.messageHandlers.drawn.postMessage(0), 0));";
  webkit_web_view_evaluate_javascript(card->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  GdkDisplay* display = gdk_display_get_default();
  int x = 0;
  int y = 0;
  gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x,
                          &y);
  gtk_window_move(GTK_WINDOW(card->window), x + 12, y + 12);
  if (card->fresh && !gtk_widget_get_visible(card->window)) {
    skrivo::set_unseen_shape(card->window,
                             true);  // out of sight until the page says the word is drawn
    gtk_widget_show(card->window);
    return;
  }
  gtk_widget_show(card->window);
  present(card);
}

void on_drawn(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  auto* card = static_cast<Card*>(data);
  if (!gtk_widget_get_visible(card->window)) return;  // hidden again meanwhile
  skrivo::set_unseen_shape(card->window, false);
  present(card);
}

GdkFilterReturn on_root_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* card = static_cast<Card*>(data);
  const auto* event = static_cast<XEvent*>(native);
  if (event->type == KeyPress && event->xkey.keycode == card->key) {
    gtk_clipboard_request_text(gtk_clipboard_get(GDK_SELECTION_PRIMARY), &show_word, card);
  }
  return GDK_FILTER_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  // The page engine as the program sets it up for itself (unless set already), so that the two
  // cards differ only in what the program does around its page.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  g_setenv("JSC_useJIT", "false", FALSE);
  gdk_set_allowed_backends("x11");
  gtk_init(&argc, &argv);
  Card card;
  const char* letter = "l";
  const char* title = "Bare Card";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--title") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else if (std::strcmp(argv[i], "--fresh") == 0) {
      card.fresh = true;
    } else {
      letter = argv[i];
    }
  }
  card.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(card.window), title);
  gtk_window_set_decorated(GTK_WINDOW(card.window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(card.window), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(card.window), 360, 160);
  card.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  WebKitUserContentManager* messages = webkit_web_view_get_user_content_manager(card.view);
  webkit_user_content_manager_register_script_message_handler(messages, "drawn");
  g_signal_connect(messages, "script-message-received::drawn", G_CALLBACK(&on_drawn), &card);
  gtk_container_add(GTK_CONTAINER(card.window), GTK_WIDGET(card.view));
  gtk_widget_show(GTK_WIDGET(card.view));
  g_signal_connect(card.window, "key-press-event",
                   G_CALLBACK(+[](GtkWidget* window, GdkEventKey* key, gpointer) {
                     if (key->keyval == GDK_KEY_Escape) gtk_widget_hide(window);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(card.window, "focus-out-event",
                   G_CALLBACK(+[](GtkWidget* window, GdkEvent*, gpointer) {
                     gtk_widget_hide(window);
                     return FALSE;
                   }),
                   nullptr);
  g_signal_connect(card.view, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
                     if (event == WEBKIT_LOAD_FINISHED) {
                       std::printf("ready\n");
                       std::fflush(stdout);
                     }
                   }),
                   nullptr);
  webkit_web_view_load_html(card.view, kPage, "about:blank");
  gtk_widget_realize(card.window);
  if (card.fresh) {
    // As the program's card does: the X server keeps what was drawn out of sight, and the window is
    // painted as soon as it is exposed.
    skrivo::ready_to_show_unseen_content(gtk_widget_get_window(card.window));
  }

  Display* x = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
  const Window root = DefaultRootWindow(x);
  card.key = XKeysymToKeycode(x, XStringToKeysym(letter));
  if (card.key == 0) {
    std::fprintf(stderr, "bare_card: no key for \"%s\"\n", letter);
    return 2;
  }
  for (unsigned locks :
       {0u, unsigned{LockMask}, unsigned{Mod2Mask}, unsigned{LockMask | Mod2Mask}}) {
    XGrabKey(x, card.key, ControlMask | ShiftMask | locks, root, False, GrabModeAsync,
             GrabModeAsync);
  }
  XSelectInput(x, root, KeyPressMask);
  gdk_window_add_filter(gdk_get_default_root_window(), &on_root_event, &card);
  gtk_main();
  return 0;
}

#pragma once
// Key presses the web engine hands back to a window that has been hidden meanwhile.
//
// The engine sends each key press to its page and, when the page leaves it, hands the same event
// back to GTK with a flag that says "let the next press through to the widgets". GTK drops key
// events of a window that is no longer viewable, so when a window hides between the press and
// the page's answer (Alt+F4: the page sees Alt go down, then the window manager closes the
// window), the flag stays set and the first key press after the window shows again never reaches
// the page. The guard watches every key press GTK dispatches: when a press it saw go to a shown
// window comes back while that window is hidden, it gives it to the view directly, which clears
// the flag as GTK would have. Presses it never saw (typed after the window hid) are dropped as
// before.

#include <gtk/gtk.h>

#include <array>
#include <cstddef>

namespace skrivo::linux_platform {

class ReturnedKeyGuard {
 public:
  ReturnedKeyGuard();
  ~ReturnedKeyGuard();
  ReturnedKeyGuard(const ReturnedKeyGuard&) = delete;
  ReturnedKeyGuard& operator=(const ReturnedKeyGuard&) = delete;

  // Watches the presses of this window; its child is the web view.
  void watch(GtkWidget* window);

 private:
  struct Press {
    GtkWidget* window = nullptr;
    guint32 time = 0;
    guint16 keycode = 0;
  };

  static gint on_key(GtkWidget* grab_widget, GdkEventKey* event, gpointer guard);
  bool watched(GtkWidget* window) const;
  bool seen(GtkWidget* window, const GdkEventKey& event) const;

  guint snooper_ = 0;
  std::array<GtkWidget*, 3> windows_{};
  std::array<Press, 16> presses_{};  // the latest presses that went to a shown window
  std::size_t next_ = 0;
};

}  // namespace skrivo::linux_platform

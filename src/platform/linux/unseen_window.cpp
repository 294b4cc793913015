#include "unseen_window.hpp"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <initializer_list>

namespace skrivo {

void set_unseen_shape(GtkWidget* widget, bool empty) {
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return;
  Display* display = GDK_WINDOW_XDISPLAY(gdk);
  const Window window = GDK_WINDOW_XID(gdk);
  for (int kind : {ShapeBounding, ShapeInput}) {
    if (empty) {
      XShapeCombineRectangles(display, window, kind, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    } else {
      XShapeCombineMask(display, window, kind, 0, 0, None, ShapeSet);
    }
  }
}

namespace {

// Once a window comes out of hiding, the X server asks for its content; GDK would paint it at
// the next tick of its frame clock, up to a frame later. The content is ready (it was painted
// out of sight), so it is painted at once.
GdkFilterReturn paint_when_exposed(GdkXEvent* native, GdkEvent*, gpointer window) {
  if (static_cast<XEvent*>(native)->type != Expose) return GDK_FILTER_CONTINUE;
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        gdk_window_process_updates(static_cast<GdkWindow*>(data), TRUE);
        G_GNUC_END_IGNORE_DEPRECATIONS
        return G_SOURCE_REMOVE;
      },
      g_object_ref(window), g_object_unref);
  return GDK_FILTER_CONTINUE;  // GDK marks the exposed part for painting first
}

}  // namespace

// A window the X server keeps the content of while it is mapped (in a picture of its own, copied
// to the screen) comes out of hiding with what was drawn out of sight, sooner than through the
// window manager and a repaint. Measured with the card's pixel watcher: 4-6 ms sooner.
void ready_to_show_unseen_content(GdkWindow* window) {
  gdk_window_add_filter(window, &paint_when_exposed, window);
  XSetWindowAttributes attributes{};
  attributes.backing_store = WhenMapped;
  XChangeWindowAttributes(GDK_WINDOW_XDISPLAY(window), GDK_WINDOW_XID(window), CWBackingStore,
                          &attributes);
}

}  // namespace skrivo

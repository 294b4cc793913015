#pragma once

#include <gtk/gtk.h>

namespace skrivo {

// A window mapped out of sight, drawn there, and shown once its content is ready: what a card
// needs so that it never comes out of hiding with a previous frame on screen.

// An empty shape hides a mapped window from sight and from the pointer; `false` gives it back
// whole. It is set on the X window alone: GDK clips its own painting to a shape it is told, and
// the page engine's next frame waits until its last one was painted, so a window hidden through
// GDK would come out of hiding with its previous frame on screen.
void set_unseen_shape(GtkWidget* widget, bool empty);

// Readies a realized window for coming out of hiding: the X server keeps what it drew out of
// sight, and it is painted as soon as the server asks for it. Call once per window.
void ready_to_show_unseen_content(GdkWindow* window);

}  // namespace skrivo

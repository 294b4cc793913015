// A small application for the end-to-end suite: a paragraph of text in which a word is selected,
// in one of several modes that steer which way the desktop program can read it.
//
//   fixture-reader --select WORD              the paragraph, WORD selected (accessible, PRIMARY)
//   fixture-reader --select WORD --no-primary  the same, but the selection never becomes PRIMARY
//   fixture-reader ... --no-copy               the copy keystroke copies nothing
//   fixture-reader --password                  a password field with its text selected
//   fixture-reader --select WORD --container   the focus on a frame without text; the selection
//                                              in the paragraph below it, as in a document viewer
//
// Start it with NO_AT_BRIDGE=1 to take away the accessibility bridge. It prints "ready" once the
// window is shown and the selection made.

#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* kParagraph =
    "Finding the old atlas in a box of cookbooks was pure serendipity. The mice had left it "
    "alone, and every map was still there.";

struct Options {
  std::string select;
  bool no_primary = false;
  bool password = false;
  bool no_copy = false;
  bool container = false;
};

gboolean announce_ready(gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  Options options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--select") == 0 && i + 1 < argc) options.select = argv[++i];
    if (std::strcmp(argv[i], "--no-primary") == 0) options.no_primary = true;
    if (std::strcmp(argv[i], "--password") == 0) options.password = true;
    if (std::strcmp(argv[i], "--no-copy") == 0) options.no_copy = true;
    if (std::strcmp(argv[i], "--container") == 0) options.container = true;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Fixture Reader");
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 240);
  gtk_window_move(GTK_WINDOW(window), 200, 300);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  if (options.password) {
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_visibility(GTK_ENTRY(entry), FALSE);
    gtk_entry_set_input_purpose(GTK_ENTRY(entry), GTK_INPUT_PURPOSE_PASSWORD);
    gtk_entry_set_text(GTK_ENTRY(entry), "hunter2secret");
    gtk_container_add(GTK_CONTAINER(window), entry);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(entry);
    gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);
  } else if (options.container) {
    // The frame takes the focus and has no text of its own; the paragraph is a label that cannot
    // take the focus but keeps its selection.
    GtkWidget* frame = gtk_event_box_new();
    gtk_widget_set_can_focus(frame, TRUE);
    GtkWidget* label = gtk_label_new(kParagraph);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_selectable(GTK_LABEL(label), TRUE);
    gtk_widget_set_can_focus(label, FALSE);
    gtk_container_add(GTK_CONTAINER(frame), label);
    gtk_container_add(GTK_CONTAINER(window), frame);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(frame);
    if (const char* found =
            options.select.empty() ? nullptr : std::strstr(kParagraph, options.select.c_str())) {
      const auto start = static_cast<gint>(g_utf8_pointer_to_offset(kParagraph, found));
      gtk_label_select_region(GTK_LABEL(label), start,
                              start + static_cast<gint>(g_utf8_strlen(options.select.c_str(), -1)));
    }
  } else {
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_WORD);
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_text_buffer_set_text(buffer, kParagraph, -1);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    if (options.no_primary) {
      gtk_text_buffer_remove_selection_clipboard(
          buffer, gtk_widget_get_clipboard(view, GDK_SELECTION_PRIMARY));
    }
    if (options.no_copy) {
      g_signal_connect(view, "copy-clipboard", G_CALLBACK(+[](GtkWidget* widget, gpointer) {
                         g_signal_stop_emission_by_name(widget, "copy-clipboard");
                       }),
                       nullptr);
    }
    gtk_widget_grab_focus(view);
    if (!options.select.empty()) {
      GtkTextIter start;
      GtkTextIter match_start;
      GtkTextIter match_end;
      gtk_text_buffer_get_start_iter(buffer, &start);
      if (gtk_text_iter_forward_search(&start, options.select.c_str(), GTK_TEXT_SEARCH_TEXT_ONLY,
                                       &match_start, &match_end, nullptr)) {
        gtk_text_buffer_select_range(buffer, &match_start, &match_end);
      }
    }
  }
  gtk_window_present(GTK_WINDOW(window));
  g_timeout_add(300, &announce_ready, nullptr);
  gtk_main();
  return 0;
}

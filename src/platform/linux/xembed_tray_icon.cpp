#include "xembed_tray_icon.hpp"

#include <mutex>

#include "app/build_config.hpp"
#include "trace.hpp"
#include "tray/embedded_tray_icon.hpp"
#include "tray/icon_file.hpp"
#include "tray/tray_menu.hpp"

// The status icon is GTK 3's only way to an XEmbed tray; its calls are marked deprecated.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace skrivo::linux_platform {
namespace {

constexpr int kSmallestIcon = 16;

GdkPixbuf* decode_png(std::span<const std::uint8_t> bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf) g_object_ref(pixbuf);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return pixbuf;
}

// The decoded frame nearest `size` pixels wide, scaled to exactly that when it is not.
GdkPixbuf* frame_at(std::span<const std::uint8_t> file, std::span<const IconFrame> frames,
                    int size) {
  auto chosen = choose_icon_frame(frames, static_cast<std::uint32_t>(size));
  if (!chosen) return nullptr;
  GdkPixbuf* pixbuf = decode_png(icon_frame_bytes(file, frames[*chosen]));
  if (!pixbuf || (gdk_pixbuf_get_width(pixbuf) == size && gdk_pixbuf_get_height(pixbuf) == size))
    return pixbuf;
  GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, size, size, GDK_INTERP_HYPER);
  g_object_unref(pixbuf);
  return scaled;
}

// When the tray host embeds the icon, it maps the icon's window itself, and GDK then thaws
// updates it never froze: a critical with no consequence that every start would print. Only that
// one message is dropped; every other one goes out as before.
void drop_embed_critical() {
  static std::once_flag once;
  std::call_once(once, [] {
    g_log_set_handler(
        "Gdk",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION),
        [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
          if (g_str_has_prefix(message, "gdk_window_thaw_toplevel_updates: assertion")) return;
          g_log_default_handler(domain, level, message, nullptr);
        },
        nullptr);
  });
}

}  // namespace

GtkWidget* make_tray_menu(const TrayActions& actions) {
  GtkWidget* menu = gtk_menu_new();
  g_object_ref_sink(menu);
  for (const TrayMenuEntry& entry : tray_menu()) {
    if (entry.separator()) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* item = gtk_menu_item_new_with_label(std::string(entry.label).c_str());
    g_object_set_data(G_OBJECT(item), "skrivo-command",
                      GINT_TO_POINTER(static_cast<int>(*entry.command)));
    g_signal_connect(item, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer data) {
                       const int command = GPOINTER_TO_INT(
                           g_object_get_data(G_OBJECT(activated), "skrivo-command"));
                       run_tray_command(*static_cast<const TrayActions*>(data),
                                        static_cast<TrayCommand>(command));
                     }),
                     const_cast<TrayActions*>(&actions));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);
  return menu;
}

Result<std::vector<IconPixmap>> status_notifier_pixmaps() {
  const auto file = embedded_tray_icon();
  auto frames = parse_icon_directory(file);
  if (!frames) return fail(frames.error());
  std::vector<IconPixmap> pixmaps;
  for (int size : kStatusNotifierIconSizes) {
    GdkPixbuf* pixbuf = frame_at(file, *frames, size);
    if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
      if (pixbuf) g_object_unref(pixbuf);
      return fail("tray.ico: no readable PNG frame for " + std::to_string(size) + " pixels");
    }
    const RgbaPixels pixels{gdk_pixbuf_get_width(pixbuf),
                            gdk_pixbuf_get_height(pixbuf),
                            gdk_pixbuf_get_rowstride(pixbuf),
                            gdk_pixbuf_get_n_channels(pixbuf),
                            {gdk_pixbuf_read_pixels(pixbuf), gdk_pixbuf_get_byte_length(pixbuf)}};
    auto pixmap = argb32_from_rgba(pixels);
    g_object_unref(pixbuf);
    if (!pixmap) return fail(pixmap.error());
    pixmaps.push_back(std::move(*pixmap));
  }
  return pixmaps;
}

Result<std::unique_ptr<XEmbedTrayIcon>> XEmbedTrayIcon::create(TrayActions actions) {
  drop_embed_critical();
  std::unique_ptr<XEmbedTrayIcon> tray(new XEmbedTrayIcon(std::move(actions)));
  tray->icon_ = gtk_status_icon_new();
  if (auto shown = tray->show_frame(kSmallestIcon); !shown) return fail(shown.error());
  const std::string product(kProductName);
  gtk_status_icon_set_tooltip_text(tray->icon_, product.c_str());
  gtk_status_icon_set_title(tray->icon_, product.c_str());
  gtk_status_icon_set_name(tray->icon_, std::string(kIdentifier).c_str());

  tray->menu_ = make_tray_menu(tray->actions_);

  XEmbedTrayIcon* self = tray.get();
  g_signal_connect(tray->icon_, "activate", G_CALLBACK(+[](GtkStatusIcon*, gpointer data) {
                     static_cast<XEmbedTrayIcon*>(data)->actions_.left_click();
                   }),
                   self);
  g_signal_connect(tray->icon_, "popup-menu",
                   G_CALLBACK(+[](GtkStatusIcon* icon, guint button, guint time, gpointer data) {
                     auto* tray_icon = static_cast<XEmbedTrayIcon*>(data);
                     gtk_menu_popup(GTK_MENU(tray_icon->menu_), nullptr, nullptr,
                                    gtk_status_icon_position_menu, icon, button, time);
                   }),
                   self);
  g_signal_connect(tray->icon_, "size-changed",
                   G_CALLBACK(+[](GtkStatusIcon*, gint size, gpointer data) {
                     (void)static_cast<XEmbedTrayIcon*>(data)->show_frame(size);
                     return TRUE;
                   }),
                   self);
  g_signal_connect(tray->icon_, "notify::embedded",
                   G_CALLBACK(+[](GObject* icon, GParamSpec*, gpointer data) {
                     if (!gtk_status_icon_is_embedded(GTK_STATUS_ICON(icon))) return;
                     SKRIVO_TRACE("tray icon embedded");
                     static_cast<XEmbedTrayIcon*>(data)->actions_.in_tray();
                   }),
                   self);
  gtk_status_icon_set_visible(tray->icon_, TRUE);
  return tray;
}

void XEmbedTrayIcon::set_visible(bool visible) {
  gtk_status_icon_set_visible(icon_, visible);
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
  if (menu_) g_object_unref(menu_);
  if (icon_) g_object_unref(icon_);
}

Status XEmbedTrayIcon::show_frame(int size) {
  const auto file = embedded_tray_icon();
  auto frames = parse_icon_directory(file);
  if (!frames) return fail(frames.error());
  // The frame that fills the icon's physical pixels, so it stays sharp at every scale.
  const int physical = std::max(size, kSmallestIcon) * static_cast<int>(scale());
  auto chosen = choose_icon_frame(*frames, static_cast<std::uint32_t>(physical));
  if (!chosen) return fail(chosen.error());
  GdkPixbuf* pixbuf = decode_png(icon_frame_bytes(file, (*frames)[*chosen]));
  if (!pixbuf) return fail("tray.ico: the chosen frame is not a readable PNG");
  gtk_status_icon_set_from_pixbuf(icon_, pixbuf);
  g_object_unref(pixbuf);
  return {};
}

double XEmbedTrayIcon::scale() const {
  GdkScreen* screen = gtk_status_icon_get_screen(icon_);
  GdkDisplay* display = screen ? gdk_screen_get_display(screen) : gdk_display_get_default();
  GdkMonitor* monitor = display ? gdk_display_get_primary_monitor(display) : nullptr;
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  return monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
}

std::optional<Rect> XEmbedTrayIcon::rectangle() const {
  GdkScreen* screen = nullptr;
  GdkRectangle area{};
  GtkOrientation orientation{};
  if (!gtk_status_icon_get_geometry(icon_, &screen, &area, &orientation)) return std::nullopt;
  if (!gtk_status_icon_is_embedded(icon_) || area.width <= 1) return std::nullopt;
  // GTK tells application pixels; the pointer and the monitors are in physical ones.
  const double s = scale();
  return Rect{area.x * s, area.y * s, area.width * s, area.height * s};
}

}  // namespace skrivo::linux_platform

G_GNUC_END_IGNORE_DEPRECATIONS

#pragma once
// The icon in an XEmbed system tray (a GTK status icon), its tooltip and its menu, and the same
// icon's frames as a status notifier host takes them.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/geometry.hpp"
#include "icon_pixmap.hpp"
#include "system/tray.hpp"
#include "util/result.hpp"

namespace skrivo::linux_platform {

using platform::TrayActions;

// The tray menu as a GTK menu, its entries running `actions`, which must outlive it. The caller
// owns the returned reference.
GtkWidget* make_tray_menu(const TrayActions& actions);

// The icon at each of kStatusNotifierIconSizes, made from the frames the XEmbed icon uses.
Result<std::vector<IconPixmap>> status_notifier_pixmaps();

class XEmbedTrayIcon final : public platform::Tray {
 public:
  // Shows the icon at once. Fails with the reader's text when the icon file has no usable frame.
  static Result<std::unique_ptr<XEmbedTrayIcon>> create(TrayActions actions);
  ~XEmbedTrayIcon() override;
  XEmbedTrayIcon(const XEmbedTrayIcon&) = delete;
  XEmbedTrayIcon& operator=(const XEmbedTrayIcon&) = delete;

  // The icon's rectangle in physical pixels, once the tray host has embedded it.
  std::optional<Rect> rectangle() const override;
  // Hidden, the icon leaves the tray; shown again, a host embeds it anew.
  void set_visible(bool visible);

 private:
  explicit XEmbedTrayIcon(TrayActions actions) : actions_(std::move(actions)) {}
  Status show_frame(int size);
  // The desktop's scale factor (GDK's is one for the whole X screen).
  double scale() const;

  TrayActions actions_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace skrivo::linux_platform

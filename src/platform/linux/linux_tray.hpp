#pragma once
// The program's tray: a status notifier item wherever a watcher is on the session bus, the XEmbed
// icon where none is, switching as watchers come and go.

#include <gtk/gtk.h>

#include <memory>
#include <optional>

#include "app/geometry.hpp"
#include "status_notifier_item.hpp"
#include "system/tray.hpp"
#include "xembed_tray_icon.hpp"
#include "util/result.hpp"

namespace skrivo::linux_platform {

class LinuxTray final : public platform::Tray {
 public:
  // Fails with the reader's text when the icon file has no usable frame.
  static Result<std::unique_ptr<platform::Tray>> create(TrayActions actions);
  ~LinuxTray() override;
  LinuxTray(const LinuxTray&) = delete;
  LinuxTray& operator=(const LinuxTray&) = delete;

  // Through a watcher, the point of the last click as its host told it; else the XEmbed icon's.
  std::optional<Rect> rectangle() const override;

 private:
  explicit LinuxTray(TrayActions actions) : actions_(std::move(actions)) {}
  void use(TrayWay way);
  void pop_menu_at(int x, int y);

  TrayActions actions_;
  GtkWidget* menu_ = nullptr;  // for a host that asks the item to show its own menu
  std::optional<Point> menu_point_;
  // Made when first needed, so that a desktop with a watcher never sees it docked.
  std::unique_ptr<XEmbedTrayIcon> xembed_;
  std::optional<Rect> clicked_;
  // Last, so that it goes first: its events reach the members above.
  std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace skrivo::linux_platform

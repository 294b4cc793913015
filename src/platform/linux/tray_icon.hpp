#pragma once
// The icon in the system tray (an XEmbed status icon), its tooltip and its menu.

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/geometry.hpp"
#include "system/tray.hpp"
#include "util/result.hpp"

namespace skrivo::linux_platform {

using platform::TrayActions;

class TrayIcon final : public platform::Tray {
 public:
  // Fails with the reader's text when the icon file has no usable frame.
  static Result<std::unique_ptr<platform::Tray>> create(TrayActions actions);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The icon's rectangle in physical pixels, once the tray host has embedded it.
  std::optional<Rect> rectangle() const override;

 private:
  explicit TrayIcon(TrayActions actions) : actions_(std::move(actions)) {}
  Status show_frame(int size);
  // The desktop's scale factor (GDK's is one for the whole X screen).
  double scale() const;

  TrayActions actions_;
  GtkStatusIcon* icon_ = nullptr;
  GtkWidget* menu_ = nullptr;
};

}  // namespace skrivo::linux_platform

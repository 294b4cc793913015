#pragma once
// The tray icon as the desktop's rules see it, and what its click and menu items do.

#include <functional>
#include <optional>

#include "app/geometry.hpp"

namespace skrivo::platform {

struct TrayActions {
  // The tray host has taken the icon: at start, and again when a restarted host takes it anew.
  std::function<void()> in_tray;
  std::function<void()> left_click;
  std::function<void()> open_web_app;   // "Open Skrivo"
  std::function<void()> open_settings;  // "Settings…"
  std::function<void()> quit;           // "Quit Skrivo"
};

class Tray {
 public:
  virtual ~Tray() = default;
  // The icon's rectangle in physical pixels; nothing while the host does not tell it.
  virtual std::optional<Rect> rectangle() const = 0;
};

}  // namespace skrivo::platform

#pragma once
// What the tray icon's click and menu items do; every platform's tray calls these.

#include <functional>

namespace skrivo::platform {

struct TrayActions {
  std::function<void()> left_click;
  std::function<void()> open_web_app;  // "Open Skrivo"
  std::function<void()> open_settings;  // "Settings…"
  std::function<void()> quit;           // "Quit Skrivo"
};

}  // namespace skrivo::platform

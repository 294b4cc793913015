#include "tray/tray_menu.hpp"

#include <array>

namespace skrivo {
namespace {

constexpr std::array<TrayMenuEntry, 4> kMenu = {{
    {1, "Open Skrivo", TrayCommand::open_web_app},
    {2, "Settings\u2026", TrayCommand::open_settings},
    {3, "", std::nullopt},
    {4, "Quit Skrivo", TrayCommand::quit},
}};

}  // namespace

std::span<const TrayMenuEntry> tray_menu() {
  return kMenu;
}

const TrayMenuEntry* tray_menu_entry(int id) {
  for (const TrayMenuEntry& entry : kMenu) {
    if (entry.id == id) return &entry;
  }
  return nullptr;
}

int tray_menu_id(TrayCommand command) {
  for (const TrayMenuEntry& entry : kMenu) {
    if (entry.command == command) return entry.id;
  }
  return 0;
}

void run_tray_command(const platform::TrayActions& actions, TrayCommand command) {
  const std::function<void()>* action = nullptr;
  switch (command) {
    case TrayCommand::open_web_app:
      action = &actions.open_web_app;
      break;
    case TrayCommand::open_settings:
      action = &actions.open_settings;
      break;
    case TrayCommand::quit:
      action = &actions.quit;
      break;
  }
  if (action && *action) (*action)();
}

}  // namespace skrivo

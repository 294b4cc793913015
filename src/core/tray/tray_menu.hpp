#pragma once
// The tray's menu as data. Every way of showing it (a GTK menu on the XEmbed icon, the menu a
// status notifier host draws, the Win32 popup menu) is made from this one list, so the entries
// stay alike.

#include <optional>
#include <span>
#include <string_view>

#include "system/tray.hpp"

namespace skrivo {

enum class TrayCommand { open_web_app, open_settings, quit };

struct TrayMenuEntry {
  int id = 0;                          // 1 up, in menu order; 0 stands for the menu itself
  std::string_view label;              // empty for the separator
  std::optional<TrayCommand> command;  // none for the separator

  bool separator() const { return !command; }
};

// "Open Skrivo", "Settings…", a separator, "Quit Skrivo".
std::span<const TrayMenuEntry> tray_menu();

// The entry with this id; nothing for the menu itself or an id that names no entry.
const TrayMenuEntry* tray_menu_entry(int id);

// The id of the entry that runs this command.
int tray_menu_id(TrayCommand command);

// Does what the menu entry does today, through the tray's actions.
void run_tray_command(const platform::TrayActions& actions, TrayCommand command);

}  // namespace skrivo

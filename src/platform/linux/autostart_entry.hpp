#pragma once
// Start at login on Linux: an XDG autostart entry that runs this executable by its full path.

#include <filesystem>
#include <string>
#include <string_view>

#include "system/login_item.hpp"

namespace skrivo::linux_platform {

// The path as one Exec argument: quoted and escaped as desktop entries require.
std::string desktop_exec_argument(std::string_view path);

// The whole entry for `executable`.
std::string autostart_entry_text(std::string_view executable);

// True unless the entry is marked hidden or switched off.
bool autostart_entry_enabled(std::string_view text);

class AutostartLoginItem final : public platform::LoginItem {
 public:
  // `entry` is $XDG_CONFIG_HOME/autostart/app.skrivo.desktop.desktop.
  AutostartLoginItem(std::filesystem::path entry, std::filesystem::path executable);

  Status enable() override;
  Status disable() override;
  Result<bool> is_enabled() override;

 private:
  std::filesystem::path entry_;
  std::filesystem::path executable_;
};

}  // namespace skrivo::linux_platform

#pragma once
// Asking the web browsers for their pages' text on Linux: our copies of their launchers in the
// user's applications folder, which the desktop's menus then use in place of the browsers' own.

#include <filesystem>
#include <vector>

#include "system/browser_reading.hpp"

namespace skrivo::linux_platform {

class BrowserLaunchEntries final : public platform::BrowserReading {
 public:
  // `system_folders` are the data folders whose applications/ hold the browsers' own entries, in
  // the order the desktop looks in them; `user_folder` is the user's own data folder.
  BrowserLaunchEntries(std::vector<std::filesystem::path> system_folders,
                       std::filesystem::path user_folder);

  bool offered() const override { return true; }
  // On: a copy for each installed browser, where the user has no entry of their own for it; a copy
  // whose browser is gone goes. Off: our copies go. Entries of the user's own are never touched.
  Status apply(bool on) override;

 private:
  std::vector<std::filesystem::path> system_folders_;
  std::filesystem::path user_folder_;
};

}  // namespace skrivo::linux_platform

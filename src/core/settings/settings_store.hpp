#pragma once
// The settings record in memory (the authority while the program runs) and its file.

#include <filesystem>
#include <functional>
#include <mutex>

#include "system/system.hpp"
#include "settings/settings.hpp"
#include "util/result.hpp"

namespace skrivo {

inline constexpr const char* kSettingsFileName = "settings.json";

// A record with every field at its default and a new random device id.
Settings default_settings(platform::System& system);

struct LoadedSettings {
  Settings settings;
  std::filesystem::path path;
  // True when there was no file, or one not in UTF-8, and a fresh default one was written.
  bool created = false;
};

// Finds the folder, reads settings.json or writes a default one. A file that exists but cannot
// be read gives defaults in memory and is left as it is. Fails only when the folder is unknown
// or the first write fails.
Result<LoadedSettings> load_settings(platform::System& system);

// Writes the whole record through settings.json.tmp; failure: the system's text.
Status save_settings(platform::System& system, const std::filesystem::path& path,
                     const Settings& settings);

class SettingsStore {
 public:
  SettingsStore(platform::System& system, std::filesystem::path path, Settings settings);

  // Applies `change` and saves the record, both under the settings lock. A failed save keeps
  // the change in memory and returns the system's text.
  Status update(const std::function<void(Settings&)>& change);

  // A copy of the record, taken under the lock.
  Settings snapshot() const;

  // Reads part of the record under the lock.
  template <class Reader>
  auto read(Reader&& reader) const {
    std::lock_guard lock(mutex_);
    return reader(static_cast<const Settings&>(settings_));
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  platform::System& system_;
  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  Settings settings_;
};

}  // namespace skrivo

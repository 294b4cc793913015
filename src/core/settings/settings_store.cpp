#include "settings/settings_store.hpp"

#include <array>

#include "app/build_config.hpp"
#include "settings/settings_codec.hpp"
#include "util/identifiers.hpp"
#include "util/utf8.hpp"

namespace skrivo {
namespace {

std::filesystem::path temporary_path(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary.replace_extension(".json.tmp");
  return temporary;
}

}  // namespace

Settings default_settings(platform::System& system) {
  std::array<std::uint8_t, 16> bytes{};
  system.random_bytes(bytes);
  Settings settings;
  settings.device_id = uuid_v4_from_bytes(bytes);
  return settings;
}

Result<LoadedSettings> load_settings(platform::System& system) {
  auto folder = system.user_config_folder();
  if (!folder) return fail(folder.error());
  LoadedSettings loaded;
  loaded.path = *folder / std::string(kIdentifier) / kSettingsFileName;

  auto text = system.read_file(loaded.path);
  if (!text && !text.error().not_found) {
    // The user's record may still be in there (no access for now, a failing disk): it is
    // treated as damaged, not replaced.
    loaded.settings = default_settings(system);
    return loaded;
  }
  if (!text || !utf8::is_valid(*text)) {
    loaded.settings = default_settings(system);
    loaded.created = true;
    if (auto saved = save_settings(system, loaded.path, loaded.settings); !saved) {
      return fail(saved.error());
    }
    return loaded;
  }
  auto content = parse_settings(*text);
  // A damaged file stays as it is until the first change writes the record over it.
  loaded.settings = content ? settings_from_file(std::move(*content), default_settings(system))
                            : default_settings(system);
  return loaded;
}

Status save_settings(platform::System& system, const std::filesystem::path& path,
                     const Settings& settings) {
  return system.replace_file(path, temporary_path(path), format_settings(settings));
}

SettingsStore::SettingsStore(platform::System& system, std::filesystem::path path,
                             Settings settings)
    : system_(system), path_(std::move(path)), settings_(std::move(settings)) {}

Status SettingsStore::update(const std::function<void(Settings&)>& change) {
  std::lock_guard lock(mutex_);
  change(settings_);
  return save_settings(system_, path_, settings_);
}

Settings SettingsStore::snapshot() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

}  // namespace skrivo

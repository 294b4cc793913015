#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "fakes/fake_platform.hpp"
#include "native/native_system.hpp"
#include "settings/settings_codec.hpp"
#include "settings/settings_store.hpp"

namespace skrivo {
namespace {

using testing::FakeSystem;

const std::filesystem::path kPath = "/home/tester/.config/app.skrivo.desktop/settings.json";

TEST(LoadSettings, FirstStartWritesDefaultsAndSetsTheCreatedMark) {
  FakeSystem system;
  auto loaded = load_settings(system);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->created);
  EXPECT_EQ(loaded->path, kPath);
  EXPECT_EQ(system.files.at(kPath), format_settings(loaded->settings));
  EXPECT_EQ(loaded->settings.shortcut, "CommandOrControl+Shift+L");
  EXPECT_TRUE(loaded->settings.start_on_login);
  EXPECT_EQ(loaded->settings.device_id.size(), 36u);
  EXPECT_EQ(loaded->settings.device_id[14], '4');
}

TEST(LoadSettings, TextThatIsNotUtf8CountsAsNoFile) {
  FakeSystem system;
  system.files[kPath] = "{\"shortcut\":\"\xFF\"}";
  auto loaded = load_settings(system);
  ASSERT_TRUE(loaded);
  EXPECT_TRUE(loaded->created);
  EXPECT_EQ(system.files.at(kPath), format_settings(loaded->settings));
}

// The user's record may still be in there: it is kept until a change writes over it.
TEST(LoadSettings, ADamagedOrUnreadableFileGivesDefaultsAndStaysUntouched) {
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> read_error;
  };
  const std::string kept = R"({"shortcut":"Alt+K","notebookId":"N"})";
  const Case cases[] = {
      {"damaged", "   ", std::nullopt},
      {"no access", kept, "Permission denied"},
      {"read error", kept, "Input/output error"},
  };
  for (const Case& c : cases) {
    FakeSystem system;
    system.files[kPath] = c.content;
    system.read_error = c.read_error;
    auto loaded = load_settings(system);
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_FALSE(loaded->created) << c.name;
    EXPECT_EQ(loaded->settings.shortcut, kDefaultShortcut) << c.name;
    EXPECT_EQ(system.files.at(kPath), c.content) << c.name;
    EXPECT_EQ(system.writes, 0) << c.name;
  }
}

TEST(LoadSettings, AFileWithOnlyAShortcutGetsANewDeviceIdEachStartUntilSaved) {
  FakeSystem system;
  system.files[kPath] = R"({"shortcut":"Alt+K"})";
  auto first = load_settings(system);
  auto second = load_settings(system);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->settings.shortcut, "Alt+K");
  EXPECT_NE(first->settings.device_id, second->settings.device_id);
  EXPECT_EQ(system.writes, 0);
}

TEST(LoadSettings, FailsWhenTheFolderIsUnknownOrTheFirstWriteFails) {
  FakeSystem no_folder;
  no_folder.config_folder_known = false;
  EXPECT_FALSE(load_settings(no_folder));

  FakeSystem read_only;
  read_only.write_error = "Read-only file system";
  auto loaded = load_settings(read_only);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "Read-only file system");
}

TEST(SettingsStore, AFailedSaveKeepsTheChangeInMemoryAndTheNextSaveWritesIt) {
  FakeSystem system;
  Settings initial;
  initial.device_id = "id";
  SettingsStore store(system, kPath, initial);
  system.write_error = "Permission denied";
  auto saved = store.update([](Settings& s) { s.shortcut = "Alt+1"; });
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Permission denied");
  EXPECT_EQ(store.snapshot().shortcut, "Alt+1");
  EXPECT_EQ(system.files.count(kPath), 0u);

  system.write_error.reset();
  ASSERT_TRUE(store.update([](Settings& s) { s.start_on_login = false; }));
  auto content = parse_settings(system.files.at(kPath));
  ASSERT_TRUE(content);
  EXPECT_EQ(*content->shortcut, "Alt+1");
  EXPECT_FALSE(*content->start_on_login);
}

// The real file system: the folder is made, the file replaced whole, no temporary file left.
TEST(SettingsStore, WritesThroughATemporaryFileOnDisk) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("skrivo-settings-" + std::to_string(std::random_device{}()));
  std::filesystem::remove_all(root);
  const auto native = testing::make_native_system();
  platform::System& system = *native;
  const auto path = root / "deep" / "app.skrivo.desktop" / "settings.json";
  Settings settings;
  settings.device_id = "d";
  ASSERT_TRUE(save_settings(system, path, settings));
  settings.shortcut = "Alt+\xC3\xA9";
  ASSERT_TRUE(save_settings(system, path, settings));

  auto text = system.read_file(path);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, format_settings(settings));
  EXPECT_FALSE(std::filesystem::exists(root / "deep" / "app.skrivo.desktop" / "settings.json.tmp"));

  // A folder where the file should be makes the save fail with the system's text.
  std::filesystem::create_directories(root / "blocked" / "settings.json");
  auto blocked = save_settings(system, root / "blocked" / "settings.json", settings);
  ASSERT_FALSE(blocked);
  EXPECT_FALSE(blocked.error().empty());
  std::filesystem::remove_all(root);
}

// Only a file that is not there may be replaced by defaults; a folder read as a file stands in
// for the other failures (no access does not stop root).
TEST(NativeSystemRead, TellsAMissingFileFromOtherFailures) {
  const auto root = std::filesystem::temp_directory_path() /
                    ("skrivo-read-" + std::to_string(std::random_device{}()));
  std::filesystem::create_directories(root / "folder");
  auto system = testing::make_native_system();
  for (const auto& missing : {root / "none.json", root / "no-folder" / "none.json"}) {
    auto text = system->read_file(missing);
    ASSERT_FALSE(text) << missing;
    EXPECT_TRUE(text.error().not_found) << missing;
  }
  auto folder = system->read_file(root / "folder");
  ASSERT_FALSE(folder);
  EXPECT_FALSE(folder.error().not_found);
  EXPECT_FALSE(folder.error().text.empty());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace skrivo

// The Windows system services against the real system: SHA-256 by published vectors, the
// random source, and the settings file in RoamingAppData through the replacing write.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "settings/settings_codec.hpp"
#include "settings/settings_store.hpp"
#include "windows_system.hpp"
#include "wine.hpp"

namespace skrivo::windows_platform {
namespace {

std::string hex(const std::array<std::uint8_t, 32>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// FIPS 180-2's examples, the empty message, and a message longer than one BCrypt chunk needs.
TEST(WindowsSystem, HashesThePublishedSha256Vectors) {
  WindowsSystem system;
  const struct {
    std::string message;
    std::string_view digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1'000'000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(system.sha256(c.message)), c.digest) << c.message.size();
}

TEST(WindowsSystem, DrawsRandomBytesFromTheSystemsPreferredSource) {
  WindowsSystem system;
  if (windows_testing::running_under_wine() && system.random_source() != "ProcessPrng") {
    windows_testing::note_wine_gap(
        "ProcessPrng (Wine 8 has no bcryptprimitives export); BCryptGenRandom serves");
  } else {
    EXPECT_EQ(system.random_source(), "ProcessPrng");
  }
  // Every length is filled, and no two 16-byte draws agree.
  std::set<std::vector<std::uint8_t>> seen;
  for (int i = 0; i < 64; ++i) {
    std::vector<std::uint8_t> bytes(16, 0);
    system.random_bytes(bytes);
    EXPECT_TRUE(seen.insert(bytes).second);
  }
  std::vector<std::uint8_t> large(1 << 20, 0);
  system.random_bytes(large);
  EXPECT_NE(std::count(large.begin(), large.end(), 0), static_cast<std::ptrdiff_t>(large.size()));
}

class SettingsInRoamingAppData : public ::testing::Test {
 protected:
  void SetUp() override {
    auto roaming = system.user_config_folder();
    ASSERT_TRUE(roaming) << roaming.error();
    folder = *roaming / "app.skrivo.desktop";
    std::filesystem::remove_all(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  WindowsSystem system;
  std::filesystem::path folder;
};

TEST_F(SettingsInRoamingAppData, FirstStartWritesTheFileThroughTheReplacingWrite) {
  auto first = load_settings(system);
  ASSERT_TRUE(first) << first.error();
  EXPECT_TRUE(first->created);
  EXPECT_EQ(first->path, folder / "settings.json");
  auto text = system.read_file(first->path);
  ASSERT_TRUE(text) << text.error().text;
  EXPECT_EQ(*text, format_settings(first->settings));
  EXPECT_FALSE(std::filesystem::exists(folder / "settings.json.tmp"));

  // The replacing write over an existing file, with text beyond ASCII kept as UTF-8.
  Settings changed = first->settings;
  changed.shortcut = "Alt+\xC3\xA9";
  ASSERT_TRUE(save_settings(system, first->path, changed));
  auto again = load_settings(system);
  ASSERT_TRUE(again) << again.error();
  EXPECT_FALSE(again->created);
  EXPECT_EQ(again->settings.device_id, first->settings.device_id);
  EXPECT_EQ(again->settings.shortcut, "Alt+\xC3\xA9");
}

TEST_F(SettingsInRoamingAppData, AFolderThatCannotBeMadeGivesTheSystemsText) {
  // A file where the folder should be.
  ASSERT_TRUE(system.replace_file(folder, folder.parent_path() / "app.skrivo.desktop.tmp", "x"));
  auto blocked = system.replace_file(folder / "settings.json", folder / "settings.json.tmp", "{}");
  ASSERT_FALSE(blocked);
  EXPECT_FALSE(blocked.error().empty());
  EXPECT_EQ(blocked.error().find("system error"), std::string::npos) << blocked.error();

  // A path through a file is no missing file: it is not replaced by a new one.
  auto through_a_file = system.read_file(folder / "none");
  ASSERT_FALSE(through_a_file);
  EXPECT_FALSE(through_a_file.error().text.empty());
  std::filesystem::remove(folder);
  auto missing = system.read_file(folder / "none");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().not_found) << missing.error().text;
}

}  // namespace
}  // namespace skrivo::windows_platform

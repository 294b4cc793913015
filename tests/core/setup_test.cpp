#include <gtest/gtest.h>

#include "app/setup.hpp"
#include "fakes/fake_platform.hpp"
#include "settings/settings_codec.hpp"

namespace skrivo {
namespace {

const std::filesystem::path kPath = "/home/tester/.config/app.skrivo.desktop/settings.json";

class Setup : public ::testing::Test {
 protected:
  Result<std::unique_ptr<AppState>> run() {
    return setup(config, fake.services(),
                 SetupSteps{[this] {
                              order.push_back("panel");
                              return panel_result;
                            },
                            [this] {
                              order.push_back("tray");
                              return Status{};
                            }});
  }
  testing::FakePlatform fake;
  BuildConfig config{"http://api", "http://app", false};
  std::vector<std::string> order;
  Status panel_result;
};

TEST_F(Setup, AFirstStartWritesTheFileEnablesTheLoginItemAndShowsSettings) {
  auto app = run();
  ASSERT_TRUE(app);
  EXPECT_TRUE(fake.system.files.count(kPath));
  EXPECT_TRUE(fake.hotkeys.grabbed("CommandOrControl+Shift+L"));
  EXPECT_TRUE(fake.login_item.enabled);
  EXPECT_EQ(fake.shell.settings_shown, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"panel", "tray"}));
}

TEST_F(Setup, AStartWithAFileAndAStoredSessionShowsNoWindow) {
  fake.system.files[kPath] = R"({"startOnLogin":false})";
  fake.credentials.secret = format_saved_session({"r", User{"u", "e", "d"}});
  fake.login_item.enabled = true;  // added back by hand: left alone
  ASSERT_TRUE(run());
  EXPECT_EQ(fake.shell.settings_shown, 0);
  EXPECT_EQ(fake.login_item.enables + fake.login_item.disables, 0);
  EXPECT_TRUE(fake.login_item.enabled);
}

// A browser installed since the last start gets asked too; off, the browsers are left alone.
TEST_F(Setup, TheBrowsersAreAskedAgainAtEachStartWhileTheSettingIsOn) {
  fake.system.files[kPath] = R"({"readInBrowsers":true})";
  ASSERT_TRUE(run());
  EXPECT_EQ(fake.browsers.applied, 1);
  EXPECT_TRUE(fake.browsers.asked);

  testing::FakePlatform off;
  ASSERT_TRUE(
      setup(config, off.services(), SetupSteps{[] { return Status{}; }, [] { return Status{}; }}));
  EXPECT_EQ(off.browsers.applied, 0);
}

TEST_F(Setup, ADamagedFileWithoutASessionShowsSettingsAndStillEnablesTheLoginItem) {
  fake.system.files[kPath] = "{";
  ASSERT_TRUE(run());
  EXPECT_EQ(fake.system.files.at(kPath), "{");
  EXPECT_EQ(fake.login_item.enables, 1);
  EXPECT_EQ(fake.shell.settings_shown, 1);
}

TEST_F(Setup, AHeldShortcutDoesNotStopTheStartButAMissingPanelDoes) {
  fake.hotkeys.held_by_others.push_back("CommandOrControl+Shift+L");
  ASSERT_TRUE(run());
  panel_result = fail("no display");
  auto failed = run();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "no display");
}

TEST_F(Setup, ADevelopmentBuildNeverAddsTheLoginItem) {
  config.development_build = true;
  ASSERT_TRUE(run());
  EXPECT_EQ(fake.login_item.enables, 0);
}

}  // namespace
}  // namespace skrivo

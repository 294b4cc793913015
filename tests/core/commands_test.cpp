#include <gtest/gtest.h>

#include <future>

#include "app/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/remember_word.hpp"
#include "core/command_fixture.hpp"
#include "runtime/task_runtime.hpp"
#include "settings/settings_codec.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;

using testing::kNotebook;
using testing::kPath;

class Commands : public testing::CommandFixture {};

TEST_F(Commands, GetSettingsAnswersInMemberOrder) {
  config.development_build = true;
  auto answer = call(WindowLabel::settings, "get_settings");
  ASSERT_TRUE(answer);
  EXPECT_EQ(
      answer->dump(),
      R"({"shortcut":"CommandOrControl+Shift+L","startOnLogin":true,"readInBrowsers":false,"developmentBuild":true,"browsersOffered":true})");
}

TEST_F(Commands, SetNotebookChecksTheIdSavesAndTellsThePages) {
  for (const char* bad :
       {"01HZX3V4Q8K2M5N7P9R1S3T5V", "01hzx3v4q8k2m5n7p9r1s3t5v7", "01HZX3V4Q8K2M5N7P9R1S3T5-7"}) {
    auto answer =
        call(WindowLabel::popup, "set_notebook", std::string(R"({"notebookId":")") + bad + "\"}");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "error");
  }
  EXPECT_EQ(fake.system.writes, 0);
  EXPECT_TRUE(fake.shell.events.empty());

  for (int round = 0; round < 2; ++round) {  // the same id again is saved and announced again
    auto answer = call(WindowLabel::panel, "set_notebook",
                       std::string(R"({"notebookId":")") + kNotebook + "\"}");
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
  }
  EXPECT_EQ(fake.system.writes, 2);
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"settings:changed", "settings:changed"}));
  EXPECT_EQ(file_settings()->notebook_id, kNotebook);
}

TEST_F(Commands, SetNotebookWithAFailingSaveKeepsTheChangeAndSendsNoEvent) {
  fake.system.write_error = "Permission denied";
  auto answer = call(WindowLabel::settings, "set_notebook",
                     std::string(R"({"notebookId":")") + kNotebook + "\"}");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Permission denied");
  EXPECT_TRUE(fake.shell.events.empty());
  EXPECT_EQ(app().settings.snapshot().notebook_id, kNotebook);
}

TEST_F(Commands, SetShortcutRegistersTheNewKeysBeforeLettingGoOfTheOld) {
  auto same =
      call(WindowLabel::settings, "set_shortcut", R"({"shortcut":"CommandOrControl+Shift+L"})");
  ASSERT_TRUE(same);
  EXPECT_EQ(fake.hotkeys.registrations, 0);
  EXPECT_EQ(fake.system.writes, 0);

  fake.hotkeys.held_by_others.push_back("Alt+Space");
  auto taken = call(WindowLabel::settings, "set_shortcut", R"({"shortcut":"Alt+Space"})");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "taken");
  EXPECT_TRUE(fake.hotkeys.grabbed(kDefaultShortcut));
  EXPECT_EQ(call(WindowLabel::settings, "get_settings")->at("shortcut"), kDefaultShortcut);

  auto changed = call(WindowLabel::settings, "set_shortcut", R"({"shortcut":"Alt+K"})");
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, "Alt+K");
  EXPECT_TRUE(fake.hotkeys.grabbed("Alt+K"));
  EXPECT_EQ(fake.hotkeys.grab_count(), 1u);
  EXPECT_EQ(file_settings()->shortcut, "Alt+K");
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"settings:changed"}));
}

// Registering keys already grabbed changes nothing, and letting go of the old text would
// release them: an equal combination only changes the stored text.
TEST_F(Commands, SetShortcutToTheSameKeysWrittenOtherwiseKeepsTheGrab) {
  auto answer = call(WindowLabel::settings, "set_shortcut", R"({"shortcut":"ctrl+shift+l"})");
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, "ctrl+shift+l");
  EXPECT_TRUE(fake.hotkeys.grabbed(kDefaultShortcut));
  EXPECT_EQ(file_settings()->shortcut, "ctrl+shift+l");
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"settings:changed"}));

  fake.system.write_error = "Permission denied";
  auto unsaved = call(WindowLabel::settings, "set_shortcut", R"({"shortcut":"Control+Shift+L"})");
  ASSERT_FALSE(unsaved);
  EXPECT_EQ(unsaved.error(), "Permission denied");
  EXPECT_TRUE(fake.hotkeys.grabbed(kDefaultShortcut));
  EXPECT_EQ(app().settings.snapshot().shortcut, "Control+Shift+L");
}

TEST_F(Commands, StartOnLoginFollowsTheSettingButADevelopmentBuildNeverAddsItself) {
  auto on = call(WindowLabel::settings, "set_start_on_login", R"({"on":true})");
  ASSERT_TRUE(on);
  EXPECT_EQ(*on, true);
  EXPECT_TRUE(fake.login_item.enabled);
  ASSERT_TRUE(call(WindowLabel::settings, "set_start_on_login", R"({"on":false})"));
  EXPECT_FALSE(fake.login_item.enabled);
  EXPECT_FALSE(file_settings()->start_on_login);
  EXPECT_TRUE(fake.shell.events.empty());
}

// The browsers are asked before the setting is saved: a refusal leaves it as it was.
TEST_F(Commands, ReadingInBrowsersAsksTheBrowsersThenSaves) {
  auto on = call(WindowLabel::settings, "set_read_in_browsers", R"({"on":true})");
  ASSERT_TRUE(on);
  EXPECT_EQ(*on, true);
  EXPECT_TRUE(fake.browsers.asked);
  EXPECT_TRUE(file_settings()->read_in_browsers);

  fake.browsers.refuse = true;
  auto refused = call(WindowLabel::settings, "set_read_in_browsers", R"({"on":false})");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "error");
  EXPECT_TRUE(file_settings()->read_in_browsers);

  fake.browsers.refuse = false;
  fake.browsers.offer = false;
  const int applied = fake.browsers.applied;
  ASSERT_FALSE(call(WindowLabel::settings, "set_read_in_browsers", R"({"on":false})"));
  EXPECT_EQ(fake.browsers.applied, applied);
  EXPECT_EQ(call(WindowLabel::settings, "get_settings")->at("browsersOffered"), false);
}

TEST_F(Commands, StartOnLoginInADevelopmentBuildSavesButAddsNothing) {
  config.development_build = true;
  ASSERT_TRUE(call(WindowLabel::settings, "set_start_on_login", R"({"on":true})"));
  EXPECT_EQ(fake.login_item.enables, 0);
  EXPECT_TRUE(file_settings()->start_on_login);
}

TEST_F(Commands, StartOnLoginSucceedsWhenTheLoginItemRefusesButNotWhenTheSaveFails) {
  fake.login_item.refuse = true;
  auto answer = call(WindowLabel::settings, "set_start_on_login", R"({"on":true})");
  ASSERT_TRUE(answer);
  EXPECT_FALSE(call(WindowLabel::settings, "app_info")->at("autostartEnabled").get<bool>());

  fake.login_item.refuse = false;
  fake.system.write_error = "No space left on device";
  auto failed = call(WindowLabel::settings, "set_start_on_login", R"({"on":false})");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "No space left on device");
  EXPECT_EQ(fake.login_item.disables, 0);
}

TEST_F(Commands, AppInfoReportsVersionOriginsAndTheLoginItem) {
  fake.login_item.enabled = true;
  auto answer = call(WindowLabel::settings, "app_info");
  ASSERT_TRUE(answer);
  EXPECT_EQ(
      answer->dump(),
      R"({"version":"0.1.1","apiOrigin":"http://api.test","appOrigin":"http://app.test","autostartEnabled":true})");
}

TEST_F(Commands, PanelAddPresentsATypedCaptureAtTheTrayIcon) {
  fake.shell.tray_rect = Rect{1800, 1040, 24, 24};
  auto blank = call(WindowLabel::panel, "panel_add", R"({"text":" \u3000 "})");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "error");
  EXPECT_EQ(fake.shell.panel_hides, 0);

  ASSERT_TRUE(call(WindowLabel::panel, "panel_add", R"({"text":"  serendipity \n"})"));
  EXPECT_EQ(fake.shell.panel_hides, 1);
  ASSERT_EQ(fake.shell.cards_presented.size(), 1u);
  EXPECT_EQ(fake.shell.cards_presented[0], (Rect{1800, 1040, 24, 24}));
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"popup:open"}));
  auto capture = app().capture.copy();
  ASSERT_TRUE(capture);
  EXPECT_EQ(
      capture_to_json(*capture).dump(),
      R"({"text":"serendipity","context":null,"app":null,"permission":"not_needed","via":"typed"})");

  ASSERT_TRUE(call(WindowLabel::popup, "hide_popup"));
  EXPECT_FALSE(app().capture.copy());
  EXPECT_EQ(fake.shell.card_hides, 1);
}

TEST_F(Commands, FitHeightsAreClampedToTheWindowLimits) {
  for (double h : {10.0, 300.0, 5000.0}) {
    ASSERT_TRUE(call(WindowLabel::popup, "fit_popup", R"({"height":)" + std::to_string(h) + "}"));
    ASSERT_TRUE(call(WindowLabel::panel, "fit_panel", R"({"height":)" + std::to_string(h) + "}"));
  }
  EXPECT_EQ(fake.shell.popup_heights, (std::vector<double>{120, 300, 620}));
  EXPECT_EQ(fake.shell.panel_heights, (std::vector<double>{160, 300, 640}));
}

TEST_F(Commands, OpenWebOpensTheAppOrAWordAndRefusesMalformedIds) {
  ASSERT_TRUE(call(WindowLabel::panel, "open_web", R"({"wordId":null})"));
  ASSERT_TRUE(
      call(WindowLabel::panel, "open_web", std::string(R"({"wordId":")") + kNotebook + "\"}"));
  auto bad = call(WindowLabel::panel, "open_web", R"({"wordId":"../../etc"})");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "error");
  EXPECT_EQ(fake.opener.opened,
            (std::vector<std::string>{"http://app.test/",
                                      std::string("http://app.test/words/") + kNotebook}));
  EXPECT_EQ(fake.shell.panel_hides, 2);  // the malformed id leaves the panel open
}

TEST_F(Commands, OpenWebFailsWithTheOpenersTextWhenNoBrowserOpens) {
  fake.opener.refuse = true;
  auto answer = call(WindowLabel::panel, "open_web", R"({"wordId":null})");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "no browser");
}

TEST_F(Commands, OpenSettingsHidesTheCardButKeepsItsCapture) {
  app().capture.store(Capture{});
  ASSERT_TRUE(call(WindowLabel::popup, "open_settings"));
  EXPECT_EQ(fake.shell.card_hides, 1);
  EXPECT_EQ(fake.shell.panel_hides, 1);
  EXPECT_EQ(fake.shell.settings_shown, 1);
  EXPECT_TRUE(app().capture.copy());
}

TEST_F(Commands, QuitEndsWithExitCodeZero) {
  ASSERT_TRUE(call(WindowLabel::panel, "quit"));
  EXPECT_EQ(fake.shell.exit_code, 0);
}

TEST_F(Commands, AccessibilityIsNeverNeeded) {
  EXPECT_EQ(*call(WindowLabel::popup, "accessibility", R"({"request":true})"), "not_needed");
  EXPECT_EQ(*call(WindowLabel::settings, "accessibility", R"({"request":false})"), "not_needed");
  EXPECT_TRUE(call(WindowLabel::panel, "open_accessibility_settings")->is_null());
}

TEST_F(Commands, RecentShowsOnlyTheSignedInAccountsWords) {
  initial.recent = {{"W1", "a", kNotebook, "A", 1},
                    {"W2", "b", kNotebook, "B", 2},
                    {"W3", "c", kNotebook, "A", 3}};
  auto signed_out = call(WindowLabel::panel, "recent");
  ASSERT_TRUE(signed_out);
  EXPECT_EQ(signed_out->dump(), "[]");
}

TEST_F(Commands, RecentListsTheAccountsEntriesInStoredOrder) {
  initial.recent = {{"W1", "a", kNotebook, "A", 1},
                    {"W2", "b", kNotebook, "B", 2},
                    {"W3", "c", kNotebook, "A", 3}};
  sign_in("A");
  auto answer = call(WindowLabel::panel, "recent");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->dump(),
            std::string(R"([{"id":"W1","headword":"a","notebookId":")") + kNotebook +
                R"(","userId":"A","addedAt":1},{"id":"W3","headword":"c","notebookId":")" +
                kNotebook + R"(","userId":"A","addedAt":3}])");
}

TEST_F(Commands, RememberWordSavesBeforeItAnnouncesAndStaysSilentWhenTheSaveFails) {
  remember_word(app(), RecentWord{"W1", "run", kNotebook, "A", 5});
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"recent:changed"}));
  EXPECT_EQ(file_settings()->recent.size(), 1u);

  fake.system.write_error = "Disk quota exceeded";
  remember_word(app(), RecentWord{"W2", "walk", kNotebook, "A", 6});
  EXPECT_EQ(fake.shell.events.size(), 1u);
  EXPECT_EQ(app().settings.snapshot().recent.size(), 2u);
}

TEST_F(Commands, RefusedCallsNeverReachTheirHandler) {
  auto answer = call(WindowLabel::popup, "recent");
  ASSERT_FALSE(answer);
  EXPECT_NE(answer.error().find("not allowed"), std::string::npos);
  EXPECT_EQ(fake.credentials.loads, 0);
}

}  // namespace
}  // namespace skrivo

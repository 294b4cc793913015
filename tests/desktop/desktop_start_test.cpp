#include "desktop/desktop_start.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/dev_pages.hpp"
#include "fakes/fake_platform.hpp"
#include "fakes/fake_tray.hpp"
#include "fakes/fake_window_system.hpp"

namespace skrivo {
namespace {

using testing::FakeWindowSystem;

// The platform's parts as fakes, each step noted in `steps`; a test makes one of them fail.
struct Platform {
  FakeWindowSystem windows;
  std::vector<std::string> steps;
  std::vector<std::string> stops;
  Status connected;
  Result<bool> claimed = true;
  bool http_made = true;
  bool page_server_made = true;
  Result<std::unique_ptr<platform::Tray>> (*tray)() =
      []() -> Result<std::unique_ptr<platform::Tray>> {
    return std::unique_ptr<platform::Tray>(std::make_unique<testing::FakeTray>());
  };
  const char* pages_setting = nullptr;
  const char* pages_token = nullptr;
  std::string credential_service;
  std::function<void()> second_start;
  std::function<void(platform::ActivationToken)> pressed;
  testing::FakeHotkeys* hotkeys = nullptr;

  DesktopParts parts() {
    return DesktopParts{
        .windows = windows,
        .connect =
            [this](platform::WindowEvents, platform::PageHooks hooks, const DevPageServer* dev) {
              steps.push_back(dev ? "connect with the development server" : "connect");
              EXPECT_NE(hooks.bridge_script.find("fake-post"), std::string::npos);
              return connected;
            },
        .platform_name = "fake",
        .post_function = "fake-post",
        .pages_setting = pages_setting,
        .pages_token = pages_token,
        .claim =
            [this](std::function<void()> again) {
              steps.push_back("claim");
              second_start = std::move(again);
              return claimed;
            },
        .system = [this] { return made<testing::FakeSystem>("system"); },
        .credentials =
            [this](std::string service) {
              credential_service = service;
              return made<testing::FakeCredentialStore>("credentials");
            },
        .login_item =
            [this](platform::System&) { return made<testing::FakeLoginItem>("login item"); },
        .opener = [this] { return made<testing::FakeOpener>("opener"); },
        .http = [this](std::optional<std::chrono::milliseconds> limit)
            -> std::unique_ptr<platform::HttpClient> {
          steps.push_back(limit ? "page server" : "http");
          if (!(limit ? page_server_made : http_made)) return nullptr;
          return std::make_unique<testing::ScriptedHttp>();
        },
        .reader = [this] { return made<testing::FakeSelectionReader>("reader"); },
        .hotkeys =
            [this](std::function<void(platform::ActivationToken)> on_press) {
              pressed = std::move(on_press);
              auto made_hotkeys = made<testing::FakeHotkeys>("hotkeys");
              hotkeys = made_hotkeys.get();
              return made_hotkeys;
            },
        .tray =
            [this](platform::TrayActions) {
              steps.push_back("tray");
              return tray();
            },
        .browsers = {},
    };
  }

  std::unique_ptr<StartedDesktop> start(BuildConfig config = {"http://api", "http://app", false}) {
    return start_desktop(config, parts(),
                         [this](const std::string& message) { stops.push_back(message); });
  }

  template <class Fake>
  std::unique_ptr<Fake> made(const char* step) {
    steps.push_back(step);
    return std::make_unique<Fake>();
  }
};

TEST(DesktopStart, RunsEveryStepInThePlatformsOrderAndServesTheShortcutAndASecondStart) {
  Platform platform;
  auto desktop = platform.start();
  ASSERT_TRUE(desktop);
  EXPECT_TRUE(platform.stops.empty());
  EXPECT_EQ(platform.steps,
            (std::vector<std::string>{"connect", "claim", "system", "credentials", "login item",
                                      "opener", "http", "reader", "hotkeys", "tray"}));
  EXPECT_EQ(platform.credential_service, "session http://api");
  for (WindowLabel label : {WindowLabel::popup, WindowLabel::settings, WindowLabel::panel}) {
    EXPECT_TRUE(platform.windows.window(label).created) << static_cast<int>(label);
  }
  // The core's start took the shortcut with the hot keys it was handed.
  EXPECT_TRUE(platform.hotkeys->grabbed("CommandOrControl+Shift+L"));

  platform.windows.fire_timers_up_to(std::chrono::hours(1));  // the pages start
  platform.windows.hide(WindowLabel::settings);
  platform.second_start();
  EXPECT_TRUE(platform.windows.is_visible(WindowLabel::settings));
}

TEST(DesktopStart, AHandedOverStartEndsWithoutAMessageAWindowOrAService) {
  Platform platform;
  platform.claimed = false;
  EXPECT_FALSE(platform.start());
  EXPECT_TRUE(platform.stops.empty());
  EXPECT_EQ(platform.steps, (std::vector<std::string>{"connect", "claim"}));
  for (WindowLabel label : {WindowLabel::popup, WindowLabel::settings, WindowLabel::panel}) {
    EXPECT_FALSE(platform.windows.window(label).created) << static_cast<int>(label);
  }
}

TEST(DesktopStart, TheDevelopmentServerComesFirstAndReachesTheWindows) {
  Platform platform;
  platform.pages_setting = "dev";
  platform.pages_token = "0123456789abcdef0123456789abcdef";
  ASSERT_TRUE(platform.start({"http://api", "http://app", true}));
  EXPECT_EQ(platform.steps[0], "page server");
  EXPECT_EQ(platform.steps[1], "connect with the development server");
}

// Every step that can fail ends the start through `stop`, once, in the one wording.
TEST(DesktopStart, EachFailedStepStopsWithTheOneWording) {
  struct Case {
    const char* name;
    std::function<void(Platform&)> break_it;
    std::string message;
  };
  const std::string no_token =
      "Skrivo could not start: " + pages::dev_server_token(nullptr).error();
  const std::vector<Case> cases{
      {"no development token", [](Platform& p) { p.pages_setting = "dev"; }, no_token},
      {"no client for the development server",
       [](Platform& p) {
         p.pages_setting = "dev";
         p.pages_token = "0123456789abcdef0123456789abcdef";
         p.page_server_made = false;
       },
       "Skrivo could not start: HTTP client"},
      {"windows that cannot serve", [](Platform& p) { p.connected = fail("no message window"); },
       "Skrivo could not start: no message window"},
      {"no single instance", [](Platform& p) { p.claimed = fail("the socket folder is shared"); },
       "Skrivo could not start: the socket folder is shared"},
      {"no card",
       [](Platform& p) { p.windows.create_failures[WindowLabel::popup] = "no card window"; },
       "Skrivo could not start: no card window"},
      {"no settings window",
       [](Platform& p) { p.windows.create_failures[WindowLabel::settings] = "no settings window"; },
       "Skrivo could not start: no settings window"},
      {"no HTTP client", [](Platform& p) { p.http_made = false; },
       "Skrivo could not start: HTTP client"},
      {"no panel",
       [](Platform& p) { p.windows.create_failures[WindowLabel::panel] = "no panel window"; },
       "Skrivo could not start: no panel window"},
      {"no tray",
       [](Platform& p) {
         p.tray = []() -> Result<std::unique_ptr<platform::Tray>> { return fail("no tray host"); };
       },
       "Skrivo could not start: no tray host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform platform;
    c.break_it(platform);
    BuildConfig config{"http://api", "http://app", platform.pages_setting != nullptr};
    EXPECT_FALSE(platform.start(config));
    EXPECT_EQ(platform.stops, std::vector<std::string>{c.message});
  }
}

TEST(DesktopStart, PagesThatCannotStartStopWithTheOneWording) {
  Platform platform;
  platform.windows.start_failure = "cannot load the page module";
  auto desktop = platform.start();
  ASSERT_TRUE(desktop);
  platform.windows.fire_timers_up_to(std::chrono::hours(1));
  EXPECT_EQ(platform.stops,
            std::vector<std::string>{"Skrivo could not start: cannot load the page module"});
}

}  // namespace
}  // namespace skrivo

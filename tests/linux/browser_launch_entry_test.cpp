#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "browser_launch_entries.hpp"
#include "browser_launch_entry.hpp"

namespace skrivo::linux_platform {
namespace {

const ReadableBrowser kChromium{"chromium.desktop", "ACCESSIBILITY_ENABLED=1",
                                "--force-renderer-accessibility=basic"};
const ReadableBrowser kFirefox{"firefox-esr.desktop", "GNOME_ACCESSIBILITY=1", ""};

TEST(BrowserLaunchEntry, EveryCommandStartsTheBrowserWithItsSwitches) {
  struct Case {
    const ReadableBrowser& browser;
    const char* exec;
    const char* expected;
  };
  const Case cases[] = {
      {kChromium, "/usr/bin/chromium %U",
       "env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility=basic %U"},
      {kChromium, "/usr/bin/chromium",
       "env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility=basic"},
      {kChromium, "  /usr/bin/chromium --incognito ",
       "env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium --force-renderer-accessibility=basic "
       "--incognito"},
      {kChromium, R"("/opt/my chromium/chrome" %U)",
       R"(env ACCESSIBILITY_ENABLED=1 "/opt/my chromium/chrome" --force-renderer-accessibility=basic %U)"},
      {kChromium, "env LANG=C TZ=UTC chromium %U",
       "env ACCESSIBILITY_ENABLED=1 env LANG=C TZ=UTC chromium "
       "--force-renderer-accessibility=basic %U"},
      {kFirefox, "/usr/lib/firefox-esr/firefox-esr %u",
       "env GNOME_ACCESSIBILITY=1 /usr/lib/firefox-esr/firefox-esr %u"},
      {kFirefox, "/usr/lib/firefox-esr/firefox-esr -new-window",
       "env GNOME_ACCESSIBILITY=1 /usr/lib/firefox-esr/firefox-esr -new-window"},
  };
  for (const Case& c : cases) {
    auto entry = reading_launch_entry(
        std::string("[Desktop Entry]\nName=Web\nExec=") + c.exec + "\n", c.browser);
    ASSERT_TRUE(entry) << c.exec;
    EXPECT_EQ(*entry, std::string("[Desktop Entry]\nX-Skrivo-Reads-Pages=true\nName=Web\nExec=") +
                          c.expected + "\n")
        << c.exec;
  }
}

TEST(BrowserLaunchEntry, KeepsTheRestAndMarksTheCopyOnce) {
  const std::string own =
      "# the browser's own\n[Desktop "
      "Entry]\nName=Chromium\nName[de]=Chromium-Webbrowser\nDBusActivatable=true\n"
      "Exec=/usr/bin/chromium %U\nActions=new-window;\n\n[Desktop Action new-window]\nName=New "
      "Window\n"
      "Exec=/usr/bin/chromium\n";
  auto copy = reading_launch_entry(own, kChromium);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*copy,
            "# the browser's own\n[Desktop Entry]\nX-Skrivo-Reads-Pages=true\nName=Chromium\n"
            "Name[de]=Chromium-Webbrowser\nExec=env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium "
            "--force-renderer-accessibility=basic %U\nActions=new-window;\n\n[Desktop Action "
            "new-window]\n"
            "Name=New Window\nExec=env ACCESSIBILITY_ENABLED=1 /usr/bin/chromium "
            "--force-renderer-accessibility=basic\n");
  EXPECT_TRUE(is_reading_launch_entry(*copy));
  EXPECT_FALSE(is_reading_launch_entry(own));

  for (const char* unreadable :
       {"Name=Web\nExec=web\n", "[Desktop Entry]\nName=Web\n", "[Desktop Entry]\nExec=\n",
        "[Desktop Entry]\nExec=\"/opt/web %U\n"}) {
    EXPECT_FALSE(reading_launch_entry(unreadable, kFirefox)) << unreadable;
  }
}

std::string read(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Our copies come and go with the setting and the browsers; the user's own entries stay.
TEST(BrowserLaunchEntries, CopiesComeAndGoButTheUsersOwnEntriesStay) {
  const auto root =
      std::filesystem::temp_directory_path() / ("skrivo-browsers-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  const auto local = root / "local", system = root / "system", user = root / "user";
  write(system / "applications" / "chromium.desktop",
        "[Desktop Entry]\nExec=/usr/bin/chromium %U\n");
  write(local / "applications" / "chromium.desktop",
        "[Desktop Entry]\nExec=/opt/chromium %U\n");  // looked in first
  write(system / "applications" / "firefox-esr.desktop", "[Desktop Entry]\nExec=firefox-esr %u\n");
  write(user / "applications" / "firefox-esr.desktop",
        "[Desktop Entry]\nExec=firefox-esr --my-profile %u\n");
  BrowserLaunchEntries entries({local, system}, user);

  ASSERT_TRUE(entries.apply(true));
  EXPECT_EQ(
      read(user / "applications" / "chromium.desktop"),
      "[Desktop Entry]\nX-Skrivo-Reads-Pages=true\nExec=env ACCESSIBILITY_ENABLED=1 /opt/chromium "
      "--force-renderer-accessibility=basic %U\n");
  EXPECT_EQ(read(user / "applications" / "firefox-esr.desktop"),
            "[Desktop Entry]\nExec=firefox-esr --my-profile %u\n");
  EXPECT_FALSE(std::filesystem::exists(user / "applications" / "firefox.desktop"));

  std::filesystem::remove(local / "applications" / "chromium.desktop");
  ASSERT_TRUE(entries.apply(true));  // the copy follows the browser's entry the desktop now uses
  EXPECT_NE(read(user / "applications" / "chromium.desktop").find("/usr/bin/chromium --force"),
            std::string::npos);

  std::filesystem::remove(system / "applications" / "chromium.desktop");
  ASSERT_TRUE(entries.apply(true));  // the browser is gone, and so is its copy
  EXPECT_FALSE(std::filesystem::exists(user / "applications" / "chromium.desktop"));

  write(system / "applications" / "chromium.desktop",
        "[Desktop Entry]\nExec=/usr/bin/chromium %U\n");
  ASSERT_TRUE(entries.apply(true));
  ASSERT_TRUE(entries.apply(false));
  EXPECT_FALSE(std::filesystem::exists(user / "applications" / "chromium.desktop"));
  EXPECT_TRUE(std::filesystem::exists(user / "applications" / "firefox-esr.desktop"));
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace skrivo::linux_platform

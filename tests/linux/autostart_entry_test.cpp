#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "autostart_entry.hpp"

namespace skrivo::linux_platform {
namespace {

TEST(AutostartEntry, QuotesTheExecutableAsDesktopEntriesRequire) {
  struct Case {
    const char* path;
    const char* exec;
  };
  const Case cases[] = {
      {"/opt/skrivo/skrivo", R"("/opt/skrivo/skrivo")"},
      {"/home/ana/My Apps/skrivo", R"("/home/ana/My Apps/skrivo")"},
      {R"(/tmp/a"b`c$d\e)", R"("/tmp/a\\"b\\`c\\$d\\\\e")"},
      {"/tmp/100%/skrivo", R"("/tmp/100%%/skrivo")"},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_exec_argument(c.path), c.exec) << c.path;
}

TEST(AutostartEntry, HiddenOrSwitchedOffEntriesDoNotCount) {
  const std::string entry = autostart_entry_text("/opt/skrivo/skrivo");
  EXPECT_TRUE(autostart_entry_enabled(entry));
  EXPECT_NE(entry.find("Exec=\"/opt/skrivo/skrivo\"\n"), std::string::npos);
  EXPECT_FALSE(autostart_entry_enabled(entry + "Hidden=true\n"));
  EXPECT_FALSE(autostart_entry_enabled("[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n"));
  EXPECT_TRUE(autostart_entry_enabled("[Desktop Entry]\nHidden=false\n[Other]\nHidden=true\n"));
}

TEST(AutostartEntry, EnableDisableAndAskOnDisk) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("skrivo-autostart-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  const auto entry = folder / "autostart" / "app.skrivo.desktop.desktop";
  AutostartLoginItem item(entry, "/opt/skrivo/skrivo");
  EXPECT_EQ(*item.is_enabled(), false);
  ASSERT_TRUE(item.enable());
  EXPECT_EQ(*item.is_enabled(), true);
  { std::ofstream(entry, std::ios::app) << "Hidden=true\n"; }
  EXPECT_EQ(*item.is_enabled(), false);
  ASSERT_TRUE(item.disable());
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_TRUE(item.disable());  // nothing to remove is no failure
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace skrivo::linux_platform

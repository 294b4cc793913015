#include "tray/tray_menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skrivo {
namespace {

TEST(TrayMenu, EachEntryRunsWhatItsLabelSays) {
  std::vector<std::string> ran;
  const platform::TrayActions actions{
      [&] { ran.push_back("in tray"); }, [&] { ran.push_back("left click"); },
      [&] { ran.push_back("web app"); }, [&] { ran.push_back("settings"); },
      [&] { ran.push_back("quit"); }};
  const struct {
    std::string_view label;
    const char* runs;  // nothing for the separator
  } expected[] = {
      {"Open Skrivo", "web app"},
      {"Settings\u2026", "settings"},
      {"", nullptr},
      {"Quit Skrivo", "quit"},
  };
  const auto menu = tray_menu();
  ASSERT_EQ(menu.size(), std::size(expected));
  for (std::size_t index = 0; index < menu.size(); ++index) {
    const TrayMenuEntry& entry = menu[index];
    EXPECT_EQ(entry.label, expected[index].label) << index;
    EXPECT_EQ(entry.separator(), expected[index].runs == nullptr) << index;
    EXPECT_EQ(tray_menu_entry(entry.id), &entry) << "ids are unique: " << entry.id;
    EXPECT_GT(entry.id, 0) << "0 is the menu itself";
    ran.clear();
    if (entry.command) {
      EXPECT_EQ(tray_menu_id(*entry.command), entry.id) << entry.label;
      run_tray_command(actions, *entry.command);
    }
    EXPECT_EQ(ran, expected[index].runs ? std::vector<std::string>{expected[index].runs}
                                        : std::vector<std::string>{})
        << entry.label;
  }
  EXPECT_EQ(tray_menu_entry(0), nullptr);
  EXPECT_EQ(tray_menu_entry(99), nullptr);
}

TEST(TrayMenu, AnUnsetActionIsSkipped) {
  const platform::TrayActions none{};
  for (TrayCommand command :
       {TrayCommand::open_web_app, TrayCommand::open_settings, TrayCommand::quit}) {
    run_tray_command(none, command);
  }
}

}  // namespace
}  // namespace skrivo

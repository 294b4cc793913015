// The status notifier tray's rules: the dbusmenu tree a host reads, the icon's bytes as hosts
// decode them, and which tray shows the icon as the watcher comes and goes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbus_menu_layout.hpp"
#include "icon_pixmap.hpp"
#include "tray_host_choice.hpp"

namespace skrivo::linux_platform {
namespace {

using Names = std::vector<std::string>;

std::string label_of(const MenuNode& node) {
  for (const MenuProperty& property : node.properties) {
    if (property.name == "label") return std::get<std::string>(property.value);
    if (property.name == "type") return "(" + std::get<std::string>(property.value) + ")";
  }
  return "";
}

TEST(DbusMenuLayout, TheWholeMenuAsHostsAskForIt) {
  const auto layout = menu_layout(kMenuRoot, -1, {});
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->properties,
            (std::vector<MenuProperty>{{"children-display", std::string("submenu")}}));
  std::vector<std::string> labels;
  for (const MenuNode& child : layout->children) {
    labels.push_back(label_of(child));
    EXPECT_TRUE(child.children.empty());
    EXPECT_EQ(menu_property(child.id, "visible"), MenuValue(true)) << label_of(child);
  }
  EXPECT_EQ(labels, (Names{"Open Skrivo", "Settings\u2026", "(separator)", "Quit Skrivo"}));
}

TEST(DbusMenuLayout, DepthAndNamesLimitWhatComesBack) {
  const Names only_labels{"label"};
  const Names unknown_name{"icon-name"};
  const struct {
    const char* name;
    int parent;
    int depth;
    Names names;
    std::size_t children;
    std::size_t root_properties;
    std::size_t first_child_properties;
  } cases[] = {
      {"depth 0: the item alone", kMenuRoot, 0, {}, 0, 1, 0},
      {"depth 1: one level", kMenuRoot, 1, {}, 4, 1, 3},
      {"a large depth", kMenuRoot, 50, {}, 4, 1, 3},
      {"only the labels", kMenuRoot, -1, only_labels, 4, 0, 1},
      {"a name no item has", kMenuRoot, -1, unknown_name, 4, 0, 0},
      {"an entry as the parent", 1, -1, {}, 0, 3, 0},
  };
  for (const auto& c : cases) {
    const auto layout = menu_layout(c.parent, c.depth, c.names);
    ASSERT_TRUE(layout) << c.name;
    EXPECT_EQ(layout->id, c.parent) << c.name;
    EXPECT_EQ(layout->children.size(), c.children) << c.name;
    EXPECT_EQ(layout->properties.size(), c.root_properties) << c.name;
    if (!layout->children.empty()) {
      EXPECT_EQ(layout->children.front().properties.size(), c.first_child_properties) << c.name;
    }
  }
  for (int unknown : {-1, 5, 1 << 30}) EXPECT_FALSE(menu_layout(unknown, -1, {})) << unknown;
}

TEST(DbusMenuLayout, GroupPropertiesSkipUnknownIds) {
  const std::vector<int> asked{4, 77, 2, -3};
  std::vector<std::string> labels;
  for (const MenuNode& node : menu_group_properties(asked, {})) labels.push_back(label_of(node));
  EXPECT_EQ(labels, (Names{"Quit Skrivo", "Settings\u2026"}));
  EXPECT_EQ(menu_group_properties({}, {}).size(), 4U) << "no ids: every entry";
}

TEST(DbusMenuLayout, PropertiesAndClicks) {
  const struct {
    const char* name;
    int id;
    std::string_view property;
    std::optional<MenuValue> value;
  } properties[] = {
      {"a label", 2, "label", MenuValue(std::string("Settings\u2026"))},
      {"the separator's type", 3, "type", MenuValue(std::string("separator"))},
      {"enabled", 4, "enabled", MenuValue(true)},
      {"the separator has no label", 3, "label", std::nullopt},
      {"no such property", 1, "shortcut", std::nullopt},
      {"no such item", 9, "label", std::nullopt},
  };
  for (const auto& c : properties) EXPECT_EQ(menu_property(c.id, c.property), c.value) << c.name;

  const struct {
    const char* name;
    int id;
    std::string_view event;
    std::optional<TrayCommand> command;
  } clicks[] = {
      {"Open Skrivo", 1, "clicked", TrayCommand::open_web_app},
      {"Settings", 2, "clicked", TrayCommand::open_settings},
      {"Quit Skrivo", 4, "clicked", TrayCommand::quit},
      {"hovering does nothing", 4, "hovered", std::nullopt},
      {"the menu opening does nothing", kMenuRoot, "opened", std::nullopt},
      {"the separator", 3, "clicked", std::nullopt},
      {"the root", kMenuRoot, "clicked", std::nullopt},
      {"no such item", 12, "clicked", std::nullopt},
  };
  for (const auto& c : clicks) EXPECT_EQ(menu_click_command(c.id, c.event), c.command) << c.name;
}

TEST(IconPixmap, ArgbInNetworkOrderFromRowsWithPadding) {
  // 2 x 2, rows 12 bytes apart (4 of padding), the last row unpadded.
  const std::vector<std::uint8_t> rgba = {
      0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41, 0xEE, 0xEE,
      0xEE, 0xEE, 0x12, 0x22, 0x32, 0x42, 0x13, 0x23, 0x33, 0x43,
  };
  const std::vector<std::uint8_t> rgb = {0xA0, 0xB0, 0xC0, 0xEE, 0xA1, 0xB1, 0xC1};
  const struct {
    const char* name;
    RgbaPixels pixels;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"with alpha",
       {2, 2, 12, 4, rgba},
       {0x40, 0x10, 0x20, 0x30, 0x41, 0x11, 0x21, 0x31, 0x42, 0x12, 0x22, 0x32, 0x43, 0x13, 0x23,
        0x33}},
      {"without alpha: opaque",
       {1, 2, 4, 3, rgb},
       {0xFF, 0xA0, 0xB0, 0xC0, 0xFF, 0xA1, 0xB1, 0xC1}},
  };
  for (const auto& c : cases) {
    const auto pixmap = argb32_from_rgba(c.pixels);
    ASSERT_TRUE(pixmap) << c.name << ": " << pixmap.error();
    EXPECT_EQ(pixmap->width, c.pixels.width) << c.name;
    EXPECT_EQ(pixmap->height, c.pixels.height) << c.name;
    EXPECT_EQ(pixmap->argb, c.expected) << c.name;
  }
}

TEST(IconPixmap, RefusesPixelsThatDoNotAddUp) {
  const std::vector<std::uint8_t> bytes(64, 0x7F);
  const struct {
    const char* name;
    RgbaPixels pixels;
  } cases[] = {
      {"no width", {0, 2, 8, 4, bytes}},
      {"negative height", {2, -1, 8, 4, bytes}},
      {"too large", {2048, 1, 8192, 4, bytes}},
      {"two channels", {2, 2, 4, 2, bytes}},
      {"a row longer than the stride", {4, 2, 8, 4, bytes}},
      {"a negative stride", {2, 2, -8, 4, bytes}},
      {"bytes end before the last pixel", {4, 4, 16, 4, std::span(bytes).first(63)}},
  };
  for (const auto& c : cases) EXPECT_FALSE(argb32_from_rgba(c.pixels)) << c.name;
  EXPECT_TRUE(argb32_from_rgba({4, 4, 16, 4, bytes})) << "exactly enough";
}

TEST(TrayHostChoice, TheWatcherTakesTheIconWhenAHostShowsIt) {
  using R = ItemRegistration;
  const struct {
    const char* name;
    WatcherState state;
    TrayWay way;
    bool in_tray;
  } cases[] = {
      {"the bus has not answered yet",
       {false, false, std::nullopt, R::none},
       TrayWay::undecided,
       false},
      {"no watcher", {true, false, std::nullopt, R::none}, TrayWay::xembed, false},
      {"a watcher, its answer awaited",
       {true, true, std::nullopt, R::pending},
       TrayWay::status_notifier,
       false},
      {"accepted, host unknown",
       {true, true, std::nullopt, R::accepted},
       TrayWay::status_notifier,
       true},
      {"accepted, a host", {true, true, true, R::accepted}, TrayWay::status_notifier, true},
      {"accepted, no host to show it", {true, true, false, R::accepted}, TrayWay::xembed, false},
      {"no host, answer awaited", {true, true, false, R::pending}, TrayWay::xembed, false},
      {"refused", {true, true, true, R::refused}, TrayWay::xembed, false},
      {"a watcher not yet asked", {true, true, true, R::none}, TrayWay::xembed, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tray_way(c.state), c.way) << c.name;
    EXPECT_EQ(item_in_tray(c.state), c.in_tray) << c.name;
  }
}

}  // namespace
}  // namespace skrivo::linux_platform

#include <gtest/gtest.h>

#include "placement/panel_placement.hpp"
#include "screens.hpp"

namespace skrivo {
namespace {

using screens::kDesk;

TEST(PlacePanel, OpensBesideTheIconOnTheTaskbarsSide) {
  const struct {
    const char* name;
    Monitor monitor;
    Rect icon;
    Rect expected;
    bool above;
  } cases[] = {
      // Bottom edge 6 px above the work area's lower edge, centred on the icon.
      {"taskbar at the bottom", kDesk, {1700, 1045, 24, 30}, {1542, 614, 340, 420}, true},
      {"bottom, icon at the right end", kDesk, {1890, 1045, 24, 30}, {1580, 614, 340, 420}, true},
      {"taskbar at the top", screens::kTaskbarTop, {1700, 5, 24, 30}, {1542, 46, 340, 420}, false},
      // 6 px right of the work area's left edge, vertically centred on the icon.
      {"taskbar on the left", screens::kTaskbarLeft, {10, 500, 28, 28}, {54, 304, 340, 420}, true},
      {"left, icon low: kept in the work area",
       screens::kTaskbarLeft,
       {10, 1040, 28, 28},
       {54, 660, 340, 420},
       true},
      {"taskbar on the right",
       screens::kTaskbarRight,
       {1882, 500, 28, 28},
       {1526, 304, 340, 420},
       true},
      {"icon inside the work area, lower half",
       kDesk,
       {1500, 900, 24, 24},
       {1342, 474, 340, 420},
       true},
      {"icon inside the work area, upper half",
       kDesk,
       {1500, 100, 24, 24},
       {1342, 130, 340, 420},
       false},
  };
  for (const auto& c : cases) {
    const auto placed = place_panel({c.monitor}, c.icon, 420);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(*placed, (Placement{c.monitor, c.expected, c.above})) << c.name;
  }
}

TEST(PlacePanel, ScalesAndLimitsOnlyItsHeightToTheWorkArea) {
  const Monitor scaled{0, 0, 2880, 1620, 0, 0, 2880, 1560, 1.5};
  const Monitor low{0, 0, 1280, 640, 0, 0, 1280, 600, 1};
  const Monitor narrow{0, 0, 300, 1080, 0, 0, 300, 1040, 1};
  const struct {
    const char* name;
    Monitor monitor;
    Rect icon;
    double logical_height;
    Rect expected;
  } cases[] = {
      {"scale 1.5: 510 wide, 9 px from the taskbar",
       scaled,
       {2000, 1570, 36, 45},
       420,
       {1763, 921, 510, 630}},
      {"taller than the work area", low, {1200, 610, 24, 24}, 640, {940, 0, 340, 600}},
      {"wider than the work area: overhangs on the right",
       narrow,
       {150, 1050, 20, 20},
       420,
       {0, 614, 340, 420}},
  };
  for (const auto& c : cases) {
    const auto placed = place_panel({c.monitor}, c.icon, c.logical_height);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(placed->rect, c.expected) << c.name;
  }
}

TEST(PlacePanel, TakesTheMonitorHoldingTheIconsCentreAndNeverTheNearest) {
  const auto second = place_panel({kDesk, screens::kHiDpi}, {5000, 2120, 30, 30}, 420);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, (Placement{screens::kHiDpi, {4760, 1461, 510, 630}, true}));

  // The centre (1935, 510) is 15 px past kDesk's right edge.
  EXPECT_EQ(place_panel({kDesk}, {1925, 500, 20, 20}, 420), std::nullopt);
  EXPECT_EQ(place_panel({}, {1700, 1045, 24, 30}, 420), std::nullopt);
}

}  // namespace
}  // namespace skrivo

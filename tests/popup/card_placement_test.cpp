#include <gtest/gtest.h>

#include "placement/card_placement.hpp"
#include "screens.hpp"

namespace skrivo {
namespace {

using screens::kDesk;
using screens::kHiDpi;

Rect at(double x, double y) {
  return {x, y, 0, 0};
}

struct Case {
  const char* name;
  Monitor monitor;
  Rect anchor;
  bool from_pointer;
  Rect expected;
  bool above;
};

void expect_cases(const std::vector<Monitor>& extra, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::vector<Monitor> monitors{c.monitor};
    monitors.insert(monitors.end(), extra.begin(), extra.end());
    const auto placed = place_card(monitors, c.anchor, c.from_pointer, std::nullopt);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(*placed, (Placement{c.monitor, c.expected, c.above})) << c.name;
  }
}

TEST(PlaceCard, BesideThePointerInsideTheWorkAreaWithAnEightPixelMargin) {
  // On kDesk the card may use (8, 8) to (1912, 1032).
  expect_cases(
      {}, {
              {"right of and below the pointer",
               kDesk,
               at(500, 300),
               true,
               {512, 312, 360, 420},
               false},
              {"near the right edge: to its left",
               kDesk,
               at(1700, 300),
               true,
               {1328, 312, 360, 420},
               false},
              {"near the bottom: above it", kDesk, at(500, 900), true, {512, 468, 360, 420}, true},
              {"bottom right corner", kDesk, at(1900, 1030), true, {1528, 598, 360, 420}, true},
              {"pointer on the taskbar", kDesk, at(500, 1060), true, {512, 612, 360, 420}, true},
              {"taskbar at the top, pointer on it",
               screens::kTaskbarTop,
               at(500, 10),
               true,
               {512, 48, 360, 420},
               false},
              {"taskbar on the left, pointer on it",
               screens::kTaskbarLeft,
               at(20, 300),
               true,
               {56, 312, 360, 420},
               false},
              {"taskbar on the right, pointer on it",
               screens::kTaskbarRight,
               at(1890, 300),
               true,
               {1504, 312, 360, 420},
               false},
          });
}

TEST(PlaceCard, UnderAnAnchorTheLeftEdgesLineUp) {
  expect_cases(
      {},
      {
          {"below", kDesk, {300, 400, 200, 30}, false, {300, 442, 360, 420}, false},
          {"near the right edge: pushed in",
           kDesk,
           {1800, 400, 100, 30},
           false,
           {1552, 442, 360, 420},
           false},
          {"near the bottom: above", kDesk, {300, 800, 200, 30}, false, {300, 368, 360, 420}, true},
      });
  // The anchor's centre picks the monitor, even when its left edge is on another.
  const auto placed = place_card({kDesk, kHiDpi}, {1900, 500, 100, 20}, false, std::nullopt);
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, (Placement{kHiDpi, {1932, 538, 540, 630}, false}));
}

TEST(PlaceCard, AWorkAreaTooLowForEitherSideTakesTheRoomierSideThenClamps) {
  const Monitor low{0, 0, 1920, 600, 0, 0, 1920, 600, 1};    // bounds 8 to 592
  const Monitor lower{0, 0, 1280, 300, 0, 0, 1280, 300, 1};  // bounds 8 to 292
  const Monitor narrow{0, 0, 16, 1000, 0, 0, 16, 1000, 1};   // too narrow for margins
  expect_cases({},
               {
                   {"more room below", low, at(500, 250), true, {512, 172, 360, 420}, false},
                   {"more room above", low, at(500, 350), true, {512, 8, 360, 420}, true},
                   {"equal room: below", low, at(500, 300), true, {512, 172, 360, 420}, false},
                   {"card cut to the bounds", lower, at(500, 100), true, {512, 8, 360, 284}, false},
                   {"no margins at all", narrow, at(5, 100), true, {0, 112, 16, 420}, false},
               });
}

TEST(PlaceCard, ScalesWithTheMonitorUnderThePointer) {
  // At 1.5: 540 wide, gap 18, margin 12; the card may use (1932, 12) to (5748, 2088).
  expect_cases({kDesk},
               {
                   {"second monitor", kHiDpi, at(2500, 500), true, {2518, 518, 540, 630}, false},
                   {"its right edge", kHiDpi, at(5700, 500), true, {5142, 518, 540, 630}, false},
               });
}

TEST(PlaceCard, ReopensAtTheCurrentHeightReadInLogicalPixels) {
  const struct {
    double current_height;  // physical, on kHiDpi
    double expected_height;
  } cases[] = {
      {600, 600},   // 400 logical
      {180, 180},   // 120 logical, the least a page asks for
      {150, 630},   // 100 logical: not a height the page asked for, so 420
      {1200, 930},  // 800 logical, cut to 620
  };
  for (const auto& c : cases) {
    const auto placed =
        place_card({kDesk, kHiDpi}, at(2500, 500), true, Rect{0, 0, 540, c.current_height});
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->rect, (Rect{2518, 518, 540, c.expected_height})) << c.current_height;
  }
}

TEST(PlaceCard, APointerOutsideEveryMonitorGoesToTheNearest) {
  const Monitor laptop{0, 360, 1920, 1080, 0, 360, 1920, 1040, 1};
  const Monitor tall{1920, 0, 2560, 1440, 1920, 0, 2560, 1400, 1};
  const auto placed = place_card({laptop, tall}, at(1900, 100), true, std::nullopt);
  ASSERT_TRUE(placed);
  EXPECT_EQ(*placed, (Placement{tall, {1928, 112, 360, 420}, false}));
}

TEST(PlaceCard, WithoutMonitorsThereIsNoPlacement) {
  EXPECT_EQ(place_card({}, at(500, 300), true, Rect{0, 0, 360, 420}), std::nullopt);
}

}  // namespace
}  // namespace skrivo

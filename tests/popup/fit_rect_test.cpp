#include <gtest/gtest.h>

#include "placement/fit_rect.hpp"
#include "screens.hpp"

namespace skrivo {
namespace {

TEST(FitRect, KeepsTheTopEdgeBelowAndTheBottomEdgeAboveInsideTheMarginedWorkArea) {
  const Rect work{0, 0, 1920, 1040};    // with margin 8: 8 to 1032 high, 8 to 1912 wide
  const Rect card{100, 500, 360, 420};  // bottom edge at 920
  const struct {
    const char* name;
    Rect current;
    bool above;
    double height;
    Rect expected;
  } cases[] = {
      {"below grows down", {100, 100, 360, 420}, false, 600, {100, 100, 360, 600}},
      {"below, pushed up at the bottom", {100, 600, 360, 420}, false, 600, {100, 432, 360, 600}},
      {"above grows up", card, true, 600, {100, 320, 360, 600}},
      {"above shrinks down", card, true, 200, {100, 720, 360, 200}},
      {"above, taller than the bounds", card, true, 2000, {100, 8, 360, 1024}},
      {"pushed in from the right", {1800, 100, 360, 420}, false, 420, {1552, 100, 360, 420}},
      {"pushed in from the left", {0, 100, 360, 420}, false, 420, {8, 100, 360, 420}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fit_rect(c.current, c.above, c.height, work, 8), c.expected) << c.name;
  }
}

TEST(FitRect, SmallWorkAreasAndNoMargin) {
  const Rect card{100, 500, 360, 420};
  // Narrower than the card: the width shrinks, never grows.
  EXPECT_EQ(fit_rect({50, 100, 360, 420}, false, 420, {0, 0, 300, 1040}, 8),
            (Rect{8, 100, 284, 420}));
  // Too small to lose both margins: the whole work area, on both axes.
  EXPECT_EQ(fit_rect(card, true, 600, {0, 0, 16, 1000}, 8), (Rect{0, 320, 16, 600}));
  // The panel resizes with no margin, so it may reach the work area's edges.
  const Rect panel{1542, 614, 340, 420};  // bottom edge at 1034
  EXPECT_EQ(fit_rect(panel, true, 640, {0, 0, 1920, 1040}, 0), (Rect{1542, 394, 340, 640}));
  EXPECT_EQ(fit_rect(panel, true, 2000, {0, 0, 1920, 1040}, 0), (Rect{1542, 0, 340, 1040}));
  // A work area that starts lower (taskbar at the top) pushes a rectangle down into it.
  EXPECT_EQ(fit_rect({100, 30, 360, 420}, false, 420, {0, 40, 1920, 1040}, 8),
            (Rect{100, 48, 360, 420}));
}

}  // namespace
}  // namespace skrivo

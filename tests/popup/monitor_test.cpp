#include <gtest/gtest.h>

#include "placement/monitor.hpp"
#include "screens.hpp"

namespace skrivo {
namespace {

using screens::kDesk;

TEST(MonitorForPoint, TakesTheFirstMonitorWhoseHalfOpenRectangleHoldsThePoint) {
  const Monitor right{1920, 0, 1920, 1080, 1920, 0, 1920, 1040, 1};
  const Monitor overlapping{1000, 0, 1920, 1080, 1000, 0, 1920, 1040, 1};
  const struct {
    std::vector<Monitor> monitors;
    double px, py;
    std::size_t expected;
  } cases[] = {
      {{kDesk, right}, 0, 0, 0},
      {{kDesk, right}, 1919.5, 1079.5, 0},
      {{kDesk, right}, 1920, 0, 1},  // a right edge belongs to the next monitor
      {{kDesk, right}, 3839, 1079, 1},
      {{kDesk, overlapping}, 1500, 500, 0},
      {{overlapping, kDesk}, 1500, 500, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(monitor_for_point(c.monitors, c.px, c.py), c.expected) << c.px << ", " << c.py;
  }
}

TEST(MonitorForPoint, OutsideEveryMonitorTakesTheNearestByStraightLineDistance) {
  // A laptop screen bottom-aligned with a taller monitor on its right: the strip above the
  // laptop belongs to neither.
  const Monitor laptop{0, 360, 1920, 1080, 0, 360, 1920, 1040, 1};
  const Monitor tall{1920, 0, 2560, 1440, 1920, 0, 2560, 1400, 1};
  EXPECT_EQ(monitor_for_point({laptop, tall}, 1900, 100), 1u);  // 20 px left of tall
  EXPECT_EQ(monitor_for_point({laptop, tall}, 100, 100), 0u);   // 260 px above laptop
  EXPECT_EQ(monitor_for_point({laptop, tall}, -50, 2000), 0u);

  // At (0, 0): `diagonal` is 50 away (30, 40) and `straight` 55; by the sum of the offsets the
  // diagonal one would be the farther.
  const Monitor straight{-50, 55, 100, 100, -50, 55, 100, 100, 1};
  const Monitor diagonal{30, 40, 100, 100, 30, 40, 100, 100, 1};
  EXPECT_EQ(monitor_for_point({straight, diagonal}, 0, 0), 1u);
}

TEST(MonitorForPoint, TheEarlierOfTwoEquallyNearMonitorsWins) {
  const Monitor left{0, 0, 100, 100, 0, 0, 100, 100, 1};
  const Monitor right{200, 0, 100, 100, 200, 0, 100, 100, 1};
  EXPECT_EQ(monitor_for_point({left, right}, 150, 50), 0u);
  EXPECT_EQ(monitor_for_point({right, left}, 150, 50), 0u);
}

TEST(MonitorForPoint, AnEmptyListHasNoMonitor) {
  EXPECT_EQ(monitor_for_point({}, 0, 0), std::nullopt);
}

}  // namespace
}  // namespace skrivo

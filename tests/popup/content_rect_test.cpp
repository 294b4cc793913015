#include <gtest/gtest.h>

#include "placement/content_rect.hpp"

namespace skrivo {
namespace {

TEST(SetContentRect, RoundsHalfAwayFromZeroAndLimitsTheSize) {
  const struct {
    Rect target;
    ContentRectStart expected;
  } cases[] = {
      {{100.4, 200.5, 360.5, 419.6}, {{100, 201}, {361, 420}}},
      {{-0.5, -1.5, 0.4, 0}, {{-1, -2}, {0, 0}}},
      {{0, 0, -20, -0.6}, {{0, 0}, {0, 0}}},
      {{0, 0, 4294967295.4, 5e9}, {{0, 0}, {4294967295u, 4294967295u}}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(set_content_rect(c.target), c.expected) << c.target.x << ", " << c.target.y;
  }
}

TEST(SetContentRect, TheLastMoveTakesOffTheContentsOffsetInsideTheFrame) {
  const WindowPosition start{100, 201};
  // No frame: the first move was already right.
  EXPECT_EQ(content_rect_final_position(start, {100, 201}, {100, 201}), start);
  // A 1 px border and a 30 px title bar.
  EXPECT_EQ(content_rect_final_position(start, {100, 201}, {101, 231}), (WindowPosition{99, 171}));
  // Only the offset counts, not where the system actually put the window.
  EXPECT_EQ(content_rect_final_position(start, {500, 500}, {502, 530}), (WindowPosition{98, 171}));
}

}  // namespace
}  // namespace skrivo

#include "tray/click_point.hpp"

#include <gtest/gtest.h>

#include <climits>

#include "placement/panel_placement.hpp"
#include "popup/screens.hpp"

namespace skrivo {
namespace {

TEST(IconRectAtPoint, IsAZeroSizeRectUnlessTheHostCouldNotTell) {
  const struct {
    const char* name;
    int x;
    int y;
    std::optional<Rect> expected;
  } cases[] = {
      {"a click on a top bar", 1890, 12, Rect{1890, 12, 0, 0}},
      {"a monitor left of the primary one", -500, 1070, Rect{-500, 1070, 0, 0}},
      {"the top left corner's neighbour", 0, 1, Rect{0, 1, 0, 0}},
      {"a host that does not know", 0, 0, std::nullopt},
      {"far off every screen", 2'000'000, 10, std::nullopt},
      {"the most negative point", INT_MIN, INT_MIN, std::nullopt},
      {"the largest point", INT_MAX, 5, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(icon_rect_at_point(c.x, c.y), c.expected) << c.name;
}

// The rect from a host's point places the panel beside it, on the taskbar's side, inside the
// work area, as an XEmbed icon's rectangle does.
TEST(IconRectAtPoint, PlacesThePanelBesideThePointInsideTheWorkArea) {
  const struct {
    const char* name;
    Monitor monitor;
    int x;
    int y;
    Rect expected;
  } cases[] = {
      {"top bar, right end", screens::kTaskbarTop, 1900, 20, {1580, 46, 340, 420}},
      {"bottom bar, middle", screens::kDesk, 960, 1060, {790, 614, 340, 420}},
      {"left bar", screens::kTaskbarLeft, 24, 500, {54, 290, 340, 420}},
      {"right bar", screens::kTaskbarRight, 1896, 500, {1526, 290, 340, 420}},
      {"bottom right corner pixel", screens::kDesk, 1919, 1079, {1580, 614, 340, 420}},
      {"a click inside the work area", screens::kDesk, 300, 200, {130, 206, 340, 420}},
  };
  for (const auto& c : cases) {
    const auto icon = icon_rect_at_point(c.x, c.y);
    ASSERT_TRUE(icon) << c.name;
    const auto placed = place_panel({c.monitor}, *icon, kPanelHeight);
    ASSERT_TRUE(placed) << c.name;
    EXPECT_EQ(placed->rect, c.expected) << c.name;
    const Rect work = work_area(c.monitor);
    EXPECT_GE(placed->rect.x, work.x) << c.name;
    EXPECT_GE(placed->rect.y, work.y) << c.name;
    EXPECT_LE(placed->rect.x + placed->rect.width, work.x + work.width) << c.name;
    EXPECT_LE(placed->rect.y + placed->rect.height, work.y + work.height) << c.name;
  }
}

}  // namespace
}  // namespace skrivo

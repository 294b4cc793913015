#include <gtest/gtest.h>

#include <limits>

#include "placement/card_placement.hpp"
#include "placement/fit_panel.hpp"
#include "placement/fit_popup.hpp"
#include "placement/memory.hpp"
#include "placement/panel_placement.hpp"
#include "screens.hpp"

namespace skrivo {
namespace {

using screens::kDesk;
using screens::kHiDpi;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FitHeight, ClampsFiniteHeightsAndRefusesTheRest) {
  const struct {
    double requested, popup, panel;
  } cases[] = {
      {50, 120, 160}, {10000, 620, 640}, {900, 620, 640}, {300, 300, 300}, {-1, 120, 160},
  };
  for (const auto& c : cases) {
    const auto popup = popup_fit_height(c.requested);
    const auto panel = panel_fit_height(c.requested);
    ASSERT_TRUE(popup && panel) << c.requested;
    EXPECT_EQ(*popup, c.popup) << c.requested;
    EXPECT_EQ(*panel, c.panel) << c.requested;
  }
  for (const double bad : {kNaN, kInf, -kInf}) {
    const auto popup = popup_fit_height(bad);
    const auto panel = panel_fit_height(bad);
    ASSERT_FALSE(popup);
    ASSERT_FALSE(panel);
    EXPECT_EQ(popup.error(), "error");
    EXPECT_EQ(panel.error(), "error");
  }
}

// The card opened above a pointer near the bottom of kDesk: (512, 468, 360 x 420), bottom 888.
Placement card_above() {
  return *place_card({kDesk}, {500, 900, 0, 0}, true, std::nullopt);
}

TEST(PlanFitPopup, ACardAboveItsAnchorGrowsAndShrinksUpwardsKeepingItsBottomEdge) {
  const PopupMemory memory = card_above();
  ASSERT_TRUE(memory->above);
  const struct {
    double height;
    Rect expected;
  } cases[] = {
      {600, {512, 288, 360, 600}},
      {10000, {512, 268, 360, 620}},
      {50, {512, 768, 360, 120}},
  };
  const struct {
    const char* name;
    bool dragged;
    std::optional<Rect> current;
  } reads[] = {
      // A pixel or two off, as rounding leaves it: still where it was placed.
      {"read back where placed", true, Rect{514, 470, 360, 420}},
      // The window manager has not taken the last move yet: a read says the card is elsewhere.
      {"not moved there yet", false, Rect{512, 542, 360, 456}},
      {"unreadable", false, std::nullopt},
  };
  for (const auto& read : reads) {
    for (const auto& c : cases) {
      const PopupFit fit = plan_fit_popup(memory, read.dragged, read.current, {kDesk}, c.height);
      ASSERT_TRUE(fit.placement) << read.name << " " << c.height;
      EXPECT_FALSE(fit.size);
      EXPECT_EQ(*fit.placement, (Placement{kDesk, c.expected, true}))
          << read.name << " " << c.height;
    }
  }
}

TEST(PlanFitPopup, AMovedCardGrowsDownwardsFromWhereItNowIs) {
  const PopupMemory memory = card_above();
  const struct {
    const char* name;
    std::vector<Monitor> monitors;
    Rect current;
    Placement expected;
  } cases[] = {
      {"dragged 3 px", {kDesk}, {515, 468, 360, 420}, {kDesk, {515, 432, 360, 600}, false}},
      {"dragged up the screen",
       {kDesk},
       {800, 200, 360, 420},
       {kDesk, {800, 200, 360, 600}, false}},
      // 400 logical on the 1.5 monitor under the card's centre is 600 physical, 540 wide.
      {"dragged onto the scaled monitor",
       {kDesk, kHiDpi},
       {2500, 500, 360, 420},
       {kHiDpi, {2500, 500, 540, 600}, false}},
      {"no monitor list: the remembered one",
       {},
       {800, 200, 360, 420},
       {kDesk, {800, 200, 360, 600}, false}},
  };
  for (const auto& c : cases) {
    const double logical = c.expected.monitor == kHiDpi ? 400 : 600;
    const PopupFit fit = plan_fit_popup(memory, true, c.current, c.monitors, logical);
    ASSERT_TRUE(fit.placement) << c.name;
    EXPECT_EQ(*fit.placement, c.expected) << c.name;
  }
}

TEST(PlanFitPopup, WithoutAPlacementToGoByItSetsTheLogicalSize) {
  const Rect current{800, 200, 360, 420};
  // Never placed, but on a monitor: fitted where it is.
  const PopupFit unplaced = plan_fit_popup(std::nullopt, false, current, {kDesk}, 600);
  ASSERT_TRUE(unplaced.placement);
  EXPECT_EQ(*unplaced.placement, (Placement{kDesk, {800, 200, 360, 600}, false}));

  const struct {
    const char* name;
    PopupMemory memory;
    std::optional<Rect> current;
    std::vector<Monitor> monitors;
  } cases[] = {
      {"never placed, no monitors", std::nullopt, current, {}},
      {"dragged, unreadable content rectangle", card_above(), std::nullopt, {kDesk}},
  };
  for (const auto& c : cases) {
    const PopupFit fit = plan_fit_popup(c.memory, true, c.current, c.monitors, 10000);
    EXPECT_FALSE(fit.placement) << c.name;
    EXPECT_EQ(fit.size, (LogicalSize{360, 620})) << c.name;
  }
}

TEST(PlanFitPanel, ResizesWhereThePanelIsTowardsItsPlacedSide) {
  const Monitor scaled{0, 0, 2880, 1620, 0, 0, 2880, 1560, 1.5};
  PanelMemory above;
  above.monitor = kDesk;
  above.above = true;
  PanelMemory below;
  below.monitor = screens::kTaskbarTop;
  PanelMemory scaled_above;
  scaled_above.monitor = scaled;
  scaled_above.above = true;
  const struct {
    const char* name;
    PanelMemory memory;
    Rect current;
    double height;
    Rect expected;
  } cases[] = {
      {"above the taskbar: bottom edge kept",
       above,
       {1542, 614, 339, 420},
       640,
       {1542, 394, 340, 640}},
      {"below the taskbar: top edge kept", below, {1542, 46, 340, 420}, 900, {1542, 46, 340, 640}},
      {"scale 1.5", scaled_above, {1763, 921, 510, 630}, 640, {1763, 591, 510, 960}},
  };
  for (const auto& c : cases) {
    const PanelFit fit = plan_fit_panel(c.memory, c.current, c.height);
    ASSERT_TRUE(fit.content_rect) << c.name;
    EXPECT_FALSE(fit.size);
    EXPECT_EQ(*fit.content_rect, c.expected) << c.name;
  }

  const PanelFit never_placed = plan_fit_panel(PanelMemory{}, Rect{0, 0, 340, 420}, 900);
  EXPECT_FALSE(never_placed.content_rect);
  EXPECT_EQ(never_placed.size, (LogicalSize{340, 640}));
  const PanelFit unreadable = plan_fit_panel(above, std::nullopt, 100);
  EXPECT_FALSE(unreadable.content_rect);
  EXPECT_EQ(unreadable.size, (LogicalSize{340, 160}));
}

TEST(PanelMemory, AHeightOf900IsKeptAs640ForTheNextOpening) {
  PanelMemory memory;
  EXPECT_EQ(memory.height, 420);
  memory.hidden_at = std::chrono::steady_clock::time_point{std::chrono::seconds{5}};
  memory.height = *panel_fit_height(900);

  const Rect icon{1700, 1045, 24, 30};
  const auto placed = place_panel({kDesk}, icon, memory.height);
  ASSERT_TRUE(placed);
  EXPECT_EQ(placed->rect, (Rect{1542, 394, 340, 640}));
  remember_panel_placement(memory, icon, *placed);
  EXPECT_EQ(memory.icon, icon);
  EXPECT_EQ(memory.monitor, kDesk);
  EXPECT_TRUE(memory.above);
  EXPECT_EQ(memory.height, 640);
  EXPECT_EQ(memory.hidden_at, std::chrono::steady_clock::time_point{std::chrono::seconds{5}});

  // A work area lower than that holds it to its own height.
  const Monitor low{0, 0, 1280, 640, 0, 0, 1280, 600, 1};
  EXPECT_EQ(place_panel({low}, {1200, 610, 24, 24}, memory.height)->rect.height, 600);
}

}  // namespace
}  // namespace skrivo

// The desktop's rules through fake windows: where the card and the panel open, when they show,
// the tray click, focus loss, close requests, and events held for pages that have not loaded.
#include "desktop/desktop_controller.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../popup/screens.hpp"
#include "fakes/fake_tray.hpp"
#include "fakes/fake_window_system.hpp"
#include "placement/card_placement.hpp"
#include "placement/panel_placement.hpp"
#include "placement/tray_click.hpp"
#include "util/json.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;
using testing::FakeWindowSystem;
using Clock = std::chrono::steady_clock;

class DesktopControllerTest : public ::testing::Test {
 protected:
  DesktopControllerTest() {
    windows.screens = {screens::kDesk};
    for (WindowLabel label : kAllWindows) EXPECT_TRUE(controller.create_window(label));
    controller.tray_made(tray);
  }

  // The pages have started and every page has loaded.
  void pages_ready() {
    controller.tray_ready();
    windows.fire_timers_up_to(kPagesAfterTray);
    for (WindowLabel label : kAllWindows) controller.page_loaded(label);
  }

  // A card opened by a press (focus token 5), drawn, then hidden.
  void card_shown_then_hidden() {
    windows.pointer_at = Point{600, 300};
    pages_ready();
    controller.present_card(std::nullopt, {5}, {}, {});
    ASSERT_TRUE(controller.fit_popup(250));
    controller.hide_card();
  }

  // Hides the card; it then waits mapped out of sight, and its page has drawn the card with no
  // word.
  void card_hidden_and_waiting() {
    controller.hide_card();
    windows.fire_timers_up_to(kCardStandby);
    ASSERT_TRUE(controller.fit_popup(200));
  }

  FakeWindowSystem::Window& card() { return windows.window(WindowLabel::popup); }
  FakeWindowSystem::Window& panel() { return windows.window(WindowLabel::panel); }

  FakeWindowSystem windows;
  testing::FakeTray tray;
  std::vector<std::string> fatal;
  Clock::time_point now = Clock::time_point{} + 1h;
  DesktopController controller{windows, [this](const std::string& why) { fatal.push_back(why); },
                               [this] { return now; }};
};

// A card opened by the pointer, then fitted to its page's first height.
struct CardCase {
  const char* name;
  std::vector<Monitor> monitors;
  Point pointer;
  double first_height;  // logical, as the page reports it
  bool above;           // the card opens above the pointer
};

void PrintTo(const CardCase& c, std::ostream* os) {
  *os << c.name;
}

class CardPlacementTest : public DesktopControllerTest,
                          public ::testing::WithParamInterface<CardCase> {};

TEST_P(CardPlacementTest, TheCardOpensBesideThePointerAndStaysInsideTheWorkArea) {
  const CardCase& c = GetParam();
  windows.screens = c.monitors;
  windows.pointer_at = c.pointer;
  pages_ready();
  controller.present_card(std::nullopt, platform::ActivationToken{77}, {}, {});
  ASSERT_TRUE(controller.fit_popup(c.first_height));

  ASSERT_TRUE(windows.seen(WindowLabel::popup));
  EXPECT_EQ(card().focus_tokens, std::vector<std::uint32_t>{77});
  const Rect r = *card().rect;
  const Monitor& m = c.monitors[*monitor_for_point(c.monitors, c.pointer.x, c.pointer.y)];
  const double s = m.scale;
  EXPECT_DOUBLE_EQ(r.width, kCardWidth * s);
  const double wanted = std::clamp(c.first_height, kCardMinHeight, kCardMaxHeight) * s;
  const Rect work = work_area(m);
  EXPECT_LE(r.height, wanted);
  EXPECT_GE(r.y, work.y);
  EXPECT_LE(r.y + r.height, work.y + work.height);
  EXPECT_LE(r.x + r.width, work.x + work.width);
  // Beside the pointer: its left edge a gap right of it, or, where that would pass the work
  // area's right edge, its right edge a gap left of it.
  const bool right_of_pointer = std::abs(r.x - (c.pointer.x + kCardGap * s)) < 1e-9;
  const bool left_of_pointer = std::abs(r.x + r.width - (c.pointer.x - kCardGap * s)) < 1e-9;
  EXPECT_TRUE(right_of_pointer || left_of_pointer)
      << "x " << r.x << " for a pointer at " << c.pointer.x;
  if (c.above) {
    // Its bottom edge keeps its gap above the pointer whatever height the page reported.
    if (r.height == wanted) {
      EXPECT_DOUBLE_EQ(r.y + r.height, c.pointer.y - kCardGap * s);
    }
    EXPECT_LE(r.y + r.height, c.pointer.y - kCardGap * s + 0.5);
  } else {
    EXPECT_DOUBLE_EQ(r.y, c.pointer.y + kCardGap * s);
    EXPECT_DOUBLE_EQ(r.height, wanted);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardPlacementTest,
    ::testing::Values(
        CardCase{"middle", {screens::kDesk}, {600, 300}, 300, false},
        CardCase{"near_bottom_short_page", {screens::kDesk}, {600, 1000}, 200, true},
        CardCase{"near_bottom_tall_page", {screens::kDesk}, {600, 1000}, 700, true},
        CardCase{"near_right_and_bottom", {screens::kDesk}, {1910, 1030}, 300, true},
        CardCase{
            "second_monitor_at_1_5", {screens::kDesk, screens::kHiDpi}, {3000, 1900}, 200, true},
        CardCase{"second_monitor_top", {screens::kDesk, screens::kHiDpi}, {3000, 100}, 700, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DesktopControllerTest, AHiddenCardWaitsForItsPageToDrawTheNewCapture) {
  windows.pointer_at = Point{600, 300};
  pages_ready();
  controller.present_card(std::nullopt, {}, {}, {});
  // Drawn, but out of sight: its page still shows the previous word.
  EXPECT_TRUE(card().visible && card().unseen);
  EXPECT_EQ(card().events, std::vector<std::string>{"popup:open"});
  ASSERT_TRUE(controller.fit_popup(250));
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
  EXPECT_EQ(windows.timers_waiting(), 0u);  // the grace timer is gone
}

TEST_F(DesktopControllerTest, AHiddenCardShowsAfterTheGraceWhenItsPageIsSilent) {
  windows.pointer_at = Point{600, 300};
  pages_ready();
  controller.present_card(std::nullopt, {}, {}, {});
  windows.fire_timers_up_to(kCardGrace - 1ms);
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
  windows.fire_timers_up_to(kCardGrace);
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
}

TEST_F(DesktopControllerTest, TheCardsAnswersGoWithItsEventToTheCardPageOnly) {
  windows.pointer_at = Point{600, 300};
  controller.page_loaded(WindowLabel::popup);  // the panel's page is still loading
  controller.present_card(std::nullopt, {}, R"({"state":{}})", {});
  EXPECT_EQ(card().early_answers, std::vector<std::string>{R"({"state":{}})"});
  EXPECT_TRUE(panel().events.empty());
  controller.page_loaded(WindowLabel::panel);
  EXPECT_EQ(panel().events, std::vector<std::string>{"popup:open"});
  EXPECT_EQ(panel().early_answers, std::vector<std::string>{""});
}

TEST_F(DesktopControllerTest, ACardFitsFromWherePlacedUntilTheUserDragsIt) {
  windows.pointer_at = Point{500, 900};
  pages_ready();
  controller.present_card(std::nullopt, {}, {}, {});
  ASSERT_TRUE(card().rect);
  const Rect placed = *card().rect;
  // The window manager has not taken the move yet, so a read finds the card lower down.
  card().rect = Rect{placed.x, placed.y + 74, placed.width, placed.height};
  ASSERT_TRUE(controller.fit_popup(530));
  EXPECT_DOUBLE_EQ(card().rect->y + card().rect->height, 900 - 12);

  // Once dragged, the card is where the user left it and grows downwards from there.
  controller.begin_move(WindowLabel::popup, 600, 500);
  card().rect = Rect{800, 200, placed.width, 530};
  ASSERT_TRUE(controller.fit_popup(560));
  EXPECT_EQ(*card().rect, (Rect{800, 200, placed.width, 560}));
}

TEST_F(DesktopControllerTest, ACardHiddenBeforeItShowsStaysHidden) {
  windows.pointer_at = Point{600, 300};
  controller.present_card(std::nullopt, {}, {}, {});  // before the pages have started
  windows.fire_timers_up_to(kCardGrace);
  controller.hide_card();
  pages_ready();
  EXPECT_FALSE(card().visible);
}

TEST_F(DesktopControllerTest, AHiddenCardWaitsOutOfSightForTheNextPress) {
  card_shown_then_hidden();
  // Unmapped first, so that the window manager hands the focus back; mapped unseen later.
  EXPECT_FALSE(card().visible);
  windows.fire_timers_up_to(kCardStandby);
  EXPECT_TRUE(card().visible && card().unseen);

  // Until its page has drawn the card that waits, the old word may be on it: a press shows it
  // once the page has drawn the new one.
  controller.present_card(std::nullopt, {6}, {}, {});
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
  ASSERT_TRUE(controller.fit_popup(250));
  EXPECT_TRUE(windows.seen(WindowLabel::popup));

  // Once the page says the waiting card is drawn, a press shows it at once.
  card_hidden_and_waiting();
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
  controller.present_card(std::nullopt, {7}, {}, {});
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
  EXPECT_EQ(card().focus_tokens, (std::vector<std::uint32_t>{5, 6, 7}));

  // A report from a page whose window is not waiting mapped says nothing of what it shows.
  controller.hide_card();
  ASSERT_TRUE(controller.fit_popup(200));
  windows.fire_timers_up_to(kCardStandby);
  controller.present_card(std::nullopt, {8}, {}, {});
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
}

TEST_F(DesktopControllerTest, ACardWaitingWhileItsPageStartsAgainWaitsForTheNewPagesCard) {
  card_shown_then_hidden();
  windows.fire_timers_up_to(kCardStandby);
  ASSERT_TRUE(controller.fit_popup(200));

  controller.page_reset(WindowLabel::popup);
  EXPECT_FALSE(card().visible);
  controller.page_loaded(WindowLabel::popup);
  windows.fire_timers_up_to(kCardStandby);
  EXPECT_TRUE(card().visible && card().unseen);
  controller.present_card(std::nullopt, {6}, {}, {});
  EXPECT_FALSE(windows.seen(WindowLabel::popup));  // until the new page has drawn the capture
  ASSERT_TRUE(controller.fit_popup(250));
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
}

TEST_F(DesktopControllerTest, ACardDrawnAheadShowsAtOnceOnlyForTheCaptureItsPagePainted) {
  // The id the page is to name the capture by, from the last "popup:prepare".
  const auto ahead_id = [&] {
    EXPECT_EQ(card().events.back(), "popup:prepare");
    const Json answers = Json::parse(card().early_answers.back());
    EXPECT_EQ(answers["state"]["capture"]["text"], "atlas");
    return answers["state"]["drawAhead"].get<std::string>();
  };
  const std::string atlas = R"({"text":"atlas"})";
  card_shown_then_hidden();

  // Read while the card hides: given to it once it waits mapped.
  controller.prepare_card("atlas", atlas);
  EXPECT_NE(card().events.back(), "popup:prepare");
  windows.fire_timers_up_to(kCardStandby);
  const std::string first = ahead_id();

  // Only the page's word that it painted this capture counts, not a height it reports.
  ASSERT_TRUE(controller.fit_popup(250));
  controller.card_drawn_ahead("not " + first);
  controller.present_card(std::nullopt, {6}, {}, "atlas");
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
  ASSERT_TRUE(controller.fit_popup(250));
  EXPECT_TRUE(windows.seen(WindowLabel::popup));

  card_hidden_and_waiting();
  controller.prepare_card("atlas", atlas);
  controller.card_drawn_ahead(ahead_id());
  controller.present_card(std::nullopt, {7}, {}, "atlas");
  EXPECT_TRUE(windows.seen(WindowLabel::popup));

  // A capture read after another was drawn ahead replaces it; the earlier one's word that it was
  // painted says nothing of the later, and a press for another capture waits for its own frame.
  controller.hide_card();
  windows.fire_timers_up_to(kCardStandby);
  controller.prepare_card("atlas", atlas);
  const std::string earlier = ahead_id();
  controller.card_drawn_ahead(earlier);
  controller.prepare_card("atlas", atlas);  // the same again: nothing to draw
  EXPECT_EQ(ahead_id(), earlier);
  controller.prepare_card("map", R"({"text":"map"})");
  controller.card_drawn_ahead(earlier);
  controller.present_card(std::nullopt, {8}, {}, "map");
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
  controller.hide_card();
  windows.fire_timers_up_to(kCardStandby);
  controller.prepare_card("atlas", atlas);
  controller.card_drawn_ahead(ahead_id());
  controller.present_card(std::nullopt, {9}, {}, "map");
  EXPECT_FALSE(windows.seen(WindowLabel::popup));
  ASSERT_TRUE(controller.fit_popup(250));
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
}

TEST_F(DesktopControllerTest, WhereAWindowCannotWaitUnseenTheHiddenCardStaysHidden) {
  windows.waits_unseen_between_uses = false;
  card_shown_then_hidden();
  windows.fire_timers_up_to(kCardStandby);
  EXPECT_FALSE(card().visible);
}

TEST_F(DesktopControllerTest, AVisibleCardRedrawsInPlaceAndTakesTheNewFocus) {
  windows.pointer_at = Point{600, 300};
  pages_ready();
  controller.present_card(std::nullopt, {5}, {}, {});
  ASSERT_TRUE(controller.fit_popup(250));
  controller.present_card(Rect{100, 100, 20, 20}, {6}, {}, {});
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
  EXPECT_EQ(card().focus_tokens, (std::vector<std::uint32_t>{5, 6}));
}

TEST_F(DesktopControllerTest, EventsWaitForAPageThatHasNotLoaded) {
  controller.emit("session:changed");
  windows.run_posted();
  controller.page_loaded(WindowLabel::panel);
  EXPECT_EQ(panel().events, std::vector<std::string>{"session:changed"});
  EXPECT_TRUE(card().events.empty());

  // A page that starts over hears what was sent while it reloaded, once, in order.
  controller.page_reset(WindowLabel::panel);
  controller.emit("recent:changed");
  controller.emit("settings:changed");
  windows.run_posted();
  EXPECT_EQ(panel().events.size(), 1u);
  controller.page_loaded(WindowLabel::panel);
  controller.page_loaded(WindowLabel::popup);
  EXPECT_EQ(panel().events,
            (std::vector<std::string>{"session:changed", "recent:changed", "settings:changed"}));
  EXPECT_EQ(card().events,
            (std::vector<std::string>{"session:changed", "recent:changed", "settings:changed"}));
}

TEST_F(DesktopControllerTest, ThePagesStartAfterTheTrayIconOrAtTheLatest) {
  controller.show_settings_window();
  controller.tray_ready();
  windows.fire_timers_up_to(kPagesAfterTray - 1ms);
  EXPECT_FALSE(windows.pages_started);
  EXPECT_FALSE(windows.window(WindowLabel::settings).visible);  // no window before its page
  windows.fire_timers_up_to(kPagesAfterTray);
  EXPECT_TRUE(windows.pages_started);
  EXPECT_TRUE(windows.window(WindowLabel::settings).visible);

  FakeWindowSystem quiet;
  DesktopController without_tray(quiet, [](const std::string&) {});
  without_tray.start_pages_at_latest();
  quiet.fire_timers_up_to(kPagesAtLatest);
  EXPECT_TRUE(quiet.pages_started);
}

// The taskbar on each side, and a tray at scale 2: the panel opens beside the icon, inside the
// work area, and "panel:open" goes out.
struct PanelCase {
  const char* name;
  Monitor monitor;
  Rect icon;
};

void PrintTo(const PanelCase& c, std::ostream* os) {
  *os << c.name;
}

class PanelPlacementTest : public DesktopControllerTest,
                           public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelPlacementTest, ATrayClickOpensThePanelBesideTheIcon) {
  const PanelCase& c = GetParam();
  windows.screens = {c.monitor};
  tray.at = c.icon;
  pages_ready();
  controller.tray_left_click();
  ASSERT_TRUE(panel().visible);
  EXPECT_EQ(panel().events.back(), "panel:open");
  const auto expected = place_panel({c.monitor}, c.icon, kPanelHeight);
  ASSERT_TRUE(expected);
  EXPECT_EQ(*panel().rect, expected->rect);
  const Rect r = *panel().rect;
  const Rect work = work_area(c.monitor);
  EXPECT_GE(r.x, work.x);
  EXPECT_GE(r.y, work.y);
  EXPECT_LE(r.x + r.width, work.x + work.width);
  EXPECT_LE(r.y + r.height, work.y + work.height);
  // Within reach of the icon: never across the screen from it.
  EXPECT_LT(std::abs((r.x + r.width / 2) - (c.icon.x + c.icon.width / 2)), r.width + c.icon.width);
  EXPECT_EQ(controller.panel_anchor(), c.icon);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PanelPlacementTest,
    ::testing::Values(PanelCase{"taskbar_bottom", screens::kDesk, {1800, 1050, 24, 24}},
                      PanelCase{"taskbar_top", screens::kTaskbarTop, {1800, 8, 24, 24}},
                      PanelCase{"taskbar_left", screens::kTaskbarLeft, {12, 1000, 24, 24}},
                      PanelCase{"taskbar_right", screens::kTaskbarRight, {1884, 1000, 24, 24}},
                      PanelCase{"tray_at_scale_2", Monitor{0, 0, 3840, 2160, 0, 0, 3840, 2112, 2},
                                Rect{3700, 2116, 44, 44}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(DesktopControllerTest, ATrayThatCannotTellItsIconsPlaceOpensThePanelByThePointer) {
  windows.pointer_at = Point{1800, 1060};
  pages_ready();
  controller.tray_left_click();
  ASSERT_TRUE(panel().visible);
  const Rect r = *panel().rect;
  EXPECT_LE(r.y + r.height, 1040);
  EXPECT_GT(r.x + r.width, 1700);
}

TEST_F(DesktopControllerTest, TheTrayClickThatTakesTheFocusFromThePanelDoesNotReopenIt) {
  tray.at = Rect{1800, 1050, 24, 24};
  pages_ready();
  controller.tray_left_click();
  ASSERT_TRUE(panel().visible);
  // The press takes the focus first, which hides the panel; the click then arrives.
  controller.focus_lost(WindowLabel::panel);
  now += kPanelReopenPause - 1ms;
  controller.tray_left_click();
  EXPECT_FALSE(panel().visible);
  now += 2ms;
  controller.tray_left_click();
  EXPECT_TRUE(panel().visible);
  // A click on a visible panel hides it.
  controller.tray_left_click();
  EXPECT_FALSE(panel().visible);
}

TEST_F(DesktopControllerTest, FocusLossAndCloseRequestsHideButNeverEndAWindow) {
  windows.pointer_at = Point{600, 300};
  tray.at = Rect{1800, 1050, 24, 24};
  pages_ready();
  controller.show_settings_window();
  controller.focus_lost(WindowLabel::settings);
  EXPECT_TRUE(windows.window(WindowLabel::settings).visible);  // settings stay on focus loss

  for (WindowLabel label : kAllWindows) {
    if (label == WindowLabel::popup) {
      controller.present_card(std::nullopt, {}, {}, {});
      ASSERT_TRUE(controller.fit_popup(200));
    } else if (label == WindowLabel::panel) {
      now += 1s;
      controller.tray_left_click();
    } else {
      controller.show_settings_window();
    }
    ASSERT_TRUE(windows.window(label).visible) << window_name(label);
    controller.close_requested(label);
    EXPECT_FALSE(windows.window(label).visible) << window_name(label);
  }
  // A capture after Alt+F4 on the card opens it again.
  controller.present_card(std::nullopt, {}, {}, {});
  ASSERT_TRUE(controller.fit_popup(200));
  EXPECT_TRUE(windows.seen(WindowLabel::popup));
}

TEST_F(DesktopControllerTest, ThePanelRemembersItsHeightAcrossHiding) {
  tray.at = Rect{1800, 1050, 24, 24};
  pages_ready();
  controller.tray_left_click();
  ASSERT_TRUE(controller.fit_panel(300));
  EXPECT_DOUBLE_EQ(panel().rect->height, 300);
  controller.hide_panel();
  now += 1s;
  controller.tray_left_click();
  EXPECT_DOUBLE_EQ(panel().rect->height, 300);
  EXPECT_FALSE(controller.fit_panel(std::nan("")));
}

TEST_F(DesktopControllerTest, PagesThatCannotStartEndTheProgramWithTheirText) {
  windows.start_failure = "cannot load the page module";
  controller.tray_ready();
  controller.start_pages_at_latest();
  windows.fire_timers_up_to(kPagesAtLatest);
  EXPECT_EQ(fatal, std::vector<std::string>{"cannot load the page module"});
}

}  // namespace
}  // namespace skrivo

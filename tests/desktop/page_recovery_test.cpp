// What the page host does about engine trouble and pages that fail to load, on every engine.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

#include "desktop/page_recovery.hpp"

namespace skrivo::pages {
namespace {

// A moment `seconds` after the start of a case.
RecoveryClock::time_point at(double seconds) {
  return RecoveryClock::time_point{} + std::chrono::hours(1) +
         std::chrono::duration_cast<RecoveryClock::duration>(
             std::chrono::duration<double>(seconds));
}

TEST(PageRecovery, EachTroubleCostsWhatItShould) {
  struct Case {
    const char* what;
    std::vector<EngineTrouble> reports;  // one view's reports, in order
    bool current_engine;
    std::vector<Recovery> expected;
  };
  const std::vector<Case> cases{
      {"a dead renderer reloads its view every time",
       {EngineTrouble::renderer_exited, EngineTrouble::renderer_exited},
       true,
       {Recovery::reload_view, Recovery::reload_view}},
      {"a hung renderer reloads once, however often it is reported",
       {EngineTrouble::renderer_unresponsive, EngineTrouble::renderer_unresponsive,
        EngineTrouble::renderer_unresponsive},
       true,
       {Recovery::reload_view, Recovery::nothing, Recovery::nothing}},
      {"a dead engine is started again",
       {EngineTrouble::browser_exited},
       true,
       {Recovery::restart_engine}},
      {"a view the engine could not make starts it again",
       {EngineTrouble::view_not_made},
       true,
       {Recovery::restart_engine}},
      {"the other views of an engine already given up change nothing",
       {EngineTrouble::browser_exited, EngineTrouble::renderer_exited},
       false,
       {Recovery::nothing, Recovery::nothing}},
      {"the engine's helper processes are its own business",
       {EngineTrouble::other},
       true,
       {Recovery::nothing}},
  };
  for (const Case& c : cases) {
    ViewRecovery view;
    EngineRecovery engine;
    std::vector<Recovery> got;
    for (EngineTrouble trouble : c.reports)
      got.push_back(recovery_for(trouble, c.current_engine, view, engine, at(0)));
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

TEST(PageRecovery, AHungPageMayBeReloadedAgainOnceItHasLoaded) {
  ViewRecovery view;
  EngineRecovery engine;
  EXPECT_EQ(recovery_for(EngineTrouble::renderer_unresponsive, true, view, engine, at(0)),
            Recovery::reload_view);
  page_loaded(view);
  EXPECT_EQ(recovery_for(EngineTrouble::renderer_unresponsive, true, view, engine, at(1)),
            Recovery::reload_view);
}

TEST(PageRecovery, AFailedLoadIsRetriedOnceUntilThePageLoads) {
  ViewRecovery view;
  EXPECT_EQ(after_failed_load(view, at(0)), FailedLoad::retry);
  EXPECT_EQ(after_failed_load(view, at(1)), FailedLoad::let_go);
  page_loaded(view);
  EXPECT_EQ(after_failed_load(view, at(2)), FailedLoad::retry);
}

// A renderer that dies at every load, or an engine that keeps ending, is recovered a few times a
// minute at most: past that it is given up, for good, loads in between or not.
TEST(PageRecovery, ReloadsAndRestartsAreBoundedInTime) {
  struct Step {
    double seconds;
    std::optional<EngineTrouble> trouble;  // none: the view's page loaded
    Recovery expected = Recovery::nothing;
  };
  using T = EngineTrouble;
  using R = Recovery;
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases{
      {"a renderer that dies at every load",
       {{0, T::renderer_exited, R::reload_view},
        {1, {}},
        {2, T::renderer_exited, R::reload_view},
        {3, {}},
        {4, T::renderer_exited, R::reload_view},
        {5, {}},
        {6, T::renderer_exited, R::give_up_view},
        {7, {}},
        {8, T::renderer_exited, R::give_up_view},
        {200, T::renderer_exited, R::give_up_view}}},
      {"a renderer that dies now and then",
       {{0, T::renderer_exited, R::reload_view},
        {20, T::renderer_exited, R::reload_view},
        {40, T::renderer_exited, R::reload_view},
        {60.5, T::renderer_exited, R::reload_view},
        {79, T::renderer_exited, R::give_up_view}}},
      {"a page that hangs at every load",
       {{0, T::renderer_unresponsive, R::reload_view},
        {1, {}},
        {2, T::renderer_unresponsive, R::reload_view},
        {3, {}},
        {4, T::renderer_unresponsive, R::reload_view},
        {5, {}},
        {6, T::renderer_unresponsive, R::give_up_view},
        {7, T::renderer_unresponsive, R::nothing}}},
      {"reloads of either cause count together",
       {{0, T::renderer_unresponsive, R::reload_view},
        {1, T::renderer_exited, R::reload_view},
        {2, T::renderer_exited, R::reload_view},
        {3, T::renderer_exited, R::give_up_view}}},
      {"an engine that keeps ending",
       {{0, T::browser_exited, R::restart_engine},
        {2, T::browser_exited, R::restart_engine},
        {4, T::view_not_made, R::restart_engine},
        {6, T::browser_exited, R::give_up_engine},
        {8, T::browser_exited, R::nothing}}},
      {"an engine that ends now and then",
       {{0, T::browser_exited, R::restart_engine},
        {25, T::browser_exited, R::restart_engine},
        {50, T::browser_exited, R::restart_engine},
        {75, T::browser_exited, R::restart_engine},
        {100, T::browser_exited, R::restart_engine}}},
  };
  for (const Case& c : cases) {
    ViewRecovery view;
    EngineRecovery engine;
    for (const Step& step : c.steps) {
      if (!step.trouble) {
        page_loaded(view);
        continue;
      }
      EXPECT_EQ(recovery_for(*step.trouble, true, view, engine, at(step.seconds)), step.expected)
          << c.what << " at " << step.seconds << " s";
    }
  }
}

TEST(PageRecovery, EachViewHasABoundOfItsOwnAndReloadsOfAFailedLoadCount) {
  ViewRecovery card;
  ViewRecovery panel;
  EngineRecovery engine;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(recovery_for(EngineTrouble::renderer_exited, true, card, engine, at(i)),
              Recovery::reload_view);
  }
  EXPECT_EQ(after_failed_load(card, at(2)), FailedLoad::retry);
  EXPECT_EQ(after_failed_load(card, at(3)), FailedLoad::let_go);
  page_loaded(card);
  EXPECT_EQ(after_failed_load(card, at(4)), FailedLoad::give_up);
  EXPECT_EQ(recovery_for(EngineTrouble::renderer_exited, true, card, engine, at(5)),
            Recovery::give_up_view);
  EXPECT_EQ(after_failed_load(card, at(6)), FailedLoad::let_go);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(recovery_for(EngineTrouble::renderer_exited, true, panel, engine, at(i)),
              Recovery::reload_view);
  }
  EXPECT_EQ(recovery_for(EngineTrouble::browser_exited, true, panel, engine, at(7)),
            Recovery::restart_engine);
}

// Making the engine is tried again, waiting longer each time.
TEST(PageRecovery, MakingTheEngineIsRetriedWithBackOff) {
  using std::chrono::milliseconds;
  const std::vector<std::optional<milliseconds>> delays{
      std::nullopt,       milliseconds(250),  milliseconds(500), milliseconds(1000),
      milliseconds(2000), milliseconds(4000), std::nullopt};
  for (int retry = 0; retry < static_cast<int>(delays.size()); ++retry) {
    EXPECT_EQ(engine_retry_delay(retry), delays[static_cast<std::size_t>(retry)])
        << "retry " << retry;
  }
}

}  // namespace
}  // namespace skrivo::pages

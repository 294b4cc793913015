// The page host: what each engine report costs the pages, told through a fake engine and hooks.

#include "desktop/page_host.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "desktop/dev_pages.hpp"

namespace skrivo::pages {
namespace {

// Notes what the host asks of the engine and tells the hooks, in order.
struct Recorder {
  std::vector<std::string> done;
  bool views = true;  // whether the windows have views to reload
  platform::PageHooks hooks{"", nullptr,
                            [this](WindowLabel label) { done.push_back("loaded " + name(label)); },
                            [this](WindowLabel label) { done.push_back("reset " + name(label)); }};
  PageHost host{hooks,
                PageEngine{[this](WindowLabel label) {
                             if (!views) return false;
                             done.push_back("reload " + name(label));
                             return true;
                           },
                           [this] { done.push_back("drop"); }, [this] { done.push_back("start"); },
                           [this](const std::string& what) { done.push_back("tell " + what); }}};

  static std::string name(WindowLabel label) { return std::string(window_name(label)); }
};

TEST(PageHost, EachReportCostsOnlyWhatItShould) {
  using L = WindowLabel;
  struct Case {
    const char* what;
    std::function<void(PageHost&)> reports;
    std::vector<std::string> expected;
    bool views = true;
  };
  const std::vector<Case> cases{
      {"a loaded page lets its events go",
       [](PageHost& h) { h.load_finished(L::settings); },
       {"loaded settings"}},
      {"a dead renderer reloads its own view alone",
       [](PageHost& h) { h.trouble(L::popup, EngineTrouble::renderer_exited); },
       {"reload popup", "reset popup"}},
      {"the pages' shared process ends: each view reloads once, its events held until it loads",
       [](PageHost& h) {
         for (WindowLabel each : kAllWindows) h.trouble(each, EngineTrouble::renderer_exited);
         for (WindowLabel each : kAllWindows) h.load_finished(each);
       },
       {"reload popup", "reset popup", "reload panel", "reset panel", "reload settings",
        "reset settings", "loaded popup", "loaded panel", "loaded settings"}},
      {"a hung page reloads once until it loads",
       [](PageHost& h) {
         h.trouble(L::panel, EngineTrouble::renderer_unresponsive);
         h.trouble(L::panel, EngineTrouble::renderer_unresponsive);
       },
       {"reload panel", "reset panel"}},
      {"a failed load is retried once, then let go",
       [](PageHost& h) {
         h.load_failed(L::popup);
         h.load_failed(L::popup);
       },
       {"reload popup", "loaded popup"}},
      {"a failed load is tried again once it has loaded in between",
       [](PageHost& h) {
         h.load_failed(L::popup);
         h.load_finished(L::popup);
         h.load_failed(L::popup);
       },
       {"reload popup", "loaded popup", "reload popup"}},
      {"a failed load without a view is let go",
       [](PageHost& h) { h.load_failed(L::settings); },
       {"loaded settings"},
       false},
      {"a dead engine is dropped and started again, every page held",
       [](PageHost& h) { h.trouble(L::panel, EngineTrouble::browser_exited); },
       {"drop", "reset popup", "reset panel", "reset settings", "start"}},
      {"reports of an engine dropped before change nothing",
       [](PageHost& h) { h.trouble(L::panel, EngineTrouble::renderer_exited, false); },
       {}},
      {"an engine given up lets every page go and says why",
       [](PageHost& h) { h.give_up_engine("no runtime"); },
       {"drop", "loaded popup", "loaded panel", "loaded settings",
        "tell Skrivo's windows stopped working: no runtime."}},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    recorder.views = c.views;
    c.reports(recorder.host);
    EXPECT_EQ(recorder.done, c.expected) << c.what;
  }
}

// A renderer that dies at every load is given up past the bound: its events go, the user is told,
// and the other pages keep their own bound.
TEST(PageHost, AViewPastItsBoundIsGivenUpAloneAndItsEventsLetGo) {
  Recorder recorder;
  for (int i = 0; i < kRecoveriesPerWindow; ++i) {
    recorder.host.trouble(WindowLabel::popup, EngineTrouble::renderer_exited);
    recorder.host.load_finished(WindowLabel::popup);
  }
  recorder.done.clear();
  recorder.host.trouble(WindowLabel::popup, EngineTrouble::renderer_exited);
  EXPECT_EQ(recorder.done,
            (std::vector<std::string>{
                "loaded popup",
                "tell Skrivo's popup window keeps failing, so Skrivo stopped reloading it."}));
  recorder.done.clear();
  recorder.host.trouble(WindowLabel::settings, EngineTrouble::renderer_exited);
  EXPECT_EQ(recorder.done, (std::vector<std::string>{"reload settings", "reset settings"}));
}

// The three pages share one web process, so each of its ends costs every view one reload,
// counted against that view's own bound: the views are given up together only past it.
TEST(PageHost, TheSharedProcessEndingCountsOnceAgainstEachViewsBound) {
  Recorder recorder;
  const std::vector<std::string> each_reloads{"reload popup", "reset popup",     "reload panel",
                                              "reset panel",  "reload settings", "reset settings",
                                              "loaded popup", "loaded panel",    "loaded settings"};
  const auto process_ends = [&] {
    recorder.done.clear();
    for (WindowLabel each : kAllWindows)
      recorder.host.trouble(each, EngineTrouble::renderer_exited);
    for (WindowLabel each : kAllWindows) recorder.host.load_finished(each);
  };
  for (int i = 0; i < kRecoveriesPerWindow; ++i) {
    process_ends();
    EXPECT_EQ(recorder.done, each_reloads) << "end " << i + 1;
  }
  process_ends();
  EXPECT_EQ(recorder.done,
            (std::vector<std::string>{
                "loaded popup",
                "tell Skrivo's popup window keeps failing, so Skrivo stopped reloading it.",
                "loaded panel",
                "tell Skrivo's panel window keeps failing, so Skrivo stopped reloading it.",
                "loaded settings",
                "tell Skrivo's settings window keeps failing, so Skrivo stopped reloading it.",
                "loaded popup", "loaded panel", "loaded settings"}));
}

TEST(PageHost, EachWindowHasItsPageAndEventsReachTheListenersWithTheirAnswers) {
  EXPECT_EQ(page_file(WindowLabel::popup), "popup.html");
  EXPECT_EQ(page_file(WindowLabel::panel), "panel.html");
  EXPECT_EQ(page_file(WindowLabel::settings), "settings.html");
  struct Case {
    const char* event;
    const char* answers;
    const char* script;
  };
  const Case cases[] = {
      {"selection", R"({"state":{"a":1}})",
       R"(window.__SKRIVO_EMIT__ && window.__SKRIVO_EMIT__("selection", {"state":{"a":1}});)"},
      // Anything but an object is no answers; a name cannot break out of its string.
      {"shown", "[1]", R"(window.__SKRIVO_EMIT__ && window.__SKRIVO_EMIT__("shown", null);)"},
      {"x\");alert(1);(\"", "",
       R"(window.__SKRIVO_EMIT__ && window.__SKRIVO_EMIT__("x\");alert(1);(\"", null);)"},
  };
  for (const Case& c : cases) EXPECT_EQ(event_script(c.event, c.answers), c.script) << c.event;
}

TEST(PageHost, OnlyTheDevelopmentServersPagesGetItsPolicy) {
  const std::string policy = "default-src 'self'; connect-src 'self'";
  EXPECT_EQ(page_policy(policy, false), policy);
  EXPECT_EQ(page_policy(policy, true), dev_server_policy(policy));
  EXPECT_NE(page_policy(policy, true), policy);
}

}  // namespace
}  // namespace skrivo::pages

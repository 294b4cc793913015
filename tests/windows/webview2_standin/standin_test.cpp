// The stand-in's pure parts: the framing (whatever pieces the bytes come in), the header block
// of CreateWebResourceResponse, the request filters, the runtime versions and their interfaces,
// the accelerator keys, the navigation ids and the top-level window's reports.
#include <gtest/gtest.h>

#include <array>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "accelerator_keys.hpp"
#include "default_background.hpp"
#include "framing.hpp"
#include "navigation_book.hpp"
#include "runtime_version.hpp"
#include "web_resource.hpp"
#include "window_report.hpp"

namespace skrivo::webview2_standin {
namespace {

using Messages = std::vector<std::pair<std::string, std::string>>;  // op, body

Messages read_all(const std::vector<std::string>& chunks, bool byte_by_byte) {
  FrameReader reader;
  Messages got;
  const auto take = [&](std::string_view bytes) {
    for (Frame& frame : reader.feed(bytes))
      got.emplace_back(frame.message.value("op", ""), frame.body);
  };
  for (const std::string& chunk : chunks) {
    if (!byte_by_byte) {
      take(chunk);
      continue;
    }
    for (char byte : chunk) take(std::string_view(&byte, 1));
  }
  return got;
}

TEST(StandInFraming, CutsTheStreamIntoMessagesWhateverThePieces) {
  const std::string with_body =
      encode_frame({{"op", "response"}}, std::string_view("a\nb{\"op\":\"x\"}\n", 15));
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    Messages expected;
  };
  const std::vector<Case> cases = {
      {"two in one piece", {"{\"op\":\"a\"}\n{\"op\":\"b\"}\n"}, {{"a", ""}, {"b", ""}}},
      {"a line split between pieces", {"{\"op\":", "\"a\"}", "\n"}, {{"a", ""}}},
      {"no newline yet", {"{\"op\":\"a\"}"}, {}},
      {"a body holding newlines and JSON",
       {with_body + "{\"op\":\"next\"}\n"},
       {{"response", std::string("a\nb{\"op\":\"x\"}\n", 15)}, {"next", ""}}},
      {"an empty body",
       {"{\"op\":\"r\",\"bodyLength\":0}\n{\"op\":\"n\"}\n"},
       {{"r", ""}, {"n", ""}}},
      {"a body not all there", {"{\"op\":\"r\",\"bodyLength\":4}\nab"}, {}},
      {"an unparsable line is dropped", {"{oops\n{\"op\":\"a\"}\n"}, {{"a", ""}}},
      {"a line that is no object is dropped", {"[1,2]\n\"op\"\n{\"op\":\"a\"}\n"}, {{"a", ""}}},
      {"a bodyLength that is no count is dropped",
       {"{\"op\":\"r\",\"bodyLength\":-3}\n{\"op\":\"a\"}\n"},
       {{"a", ""}}},
      {"an empty line is dropped", {"\n{\"op\":\"a\"}\n"}, {{"a", ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.chunks, false), c.expected) << c.what;
    EXPECT_EQ(read_all(c.chunks, true), c.expected) << c.what << ", byte by byte";
  }
}

TEST(StandInHeaders, ReadsTheHeaderBlockOfAResponse) {
  struct Case {
    const wchar_t* block;
    HeaderList expected;
  };
  const std::vector<Case> cases = {
      {L"", {}},
      {L"Content-Type: text/html\r\nCache-Control: no-store",
       {{L"Content-Type", L"text/html"}, {L"Cache-Control", L"no-store"}}},
      {L"Content-Type: text/html\r\n", {{L"Content-Type", L"text/html"}}},
      {L"A: 1\nB: 2\n", {{L"A", L"1"}, {L"B", L"2"}}},
      {L"Location: http://127.0.0.1:8787/x", {{L"Location", L"http://127.0.0.1:8787/x"}}},
      {L"Tight:value\r\n  Spaced  :  value two  \r\n",
       {{L"Tight", L"value"}, {L"Spaced", L"value two"}}},
      {L"Empty:\r\n", {{L"Empty", L""}}},
      {L"no colon here\r\n: no name\r\nX: 1", {{L"X", L"1"}}},
      {L"Set-Cookie: a=1\r\nSet-Cookie: b=2", {{L"Set-Cookie", L"a=1"}, {L"Set-Cookie", L"b=2"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_header_block(c.block), c.expected);
}

TEST(StandInFilters, TakeTheAddressesTheirPatternCovers) {
  struct Case {
    const wchar_t* pattern;
    const wchar_t* uri;
    bool taken;
  };
  const std::vector<Case> cases = {
      {L"*", L"https://skrivo.localhost/popup.html", true},
      {L"*", L"", true},
      {L"https://skrivo.localhost/*", L"https://skrivo.localhost/popup.html", true},
      {L"https://skrivo.localhost/*", L"https://other.localhost/popup.html", false},
      {L"HTTPS://SKRIVO.localhost/*", L"https://skrivo.localhost/a", true},
      {L"*.png", L"https://a/b.png", true},
      {L"*.png", L"https://a/b.png?x", false},
      {L"*/a*b*", L"https://h/g/axxbxx", true},
      {L"*/a*b*", L"https://h/xxaxxbxx", false},
      {L"https://h/?", L"https://h/a", true},
      {L"https://h/?", L"https://h/", false},
      {L"https://h/", L"https://h/a", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(filter_matches(c.pattern, c.uri), c.taken) << c.pattern << L" " << c.uri;
}

TEST(StandInRuntimeVersion, ReadsFourNumbersAndNothingElse) {
  struct Case {
    const wchar_t* text;
    std::optional<std::array<unsigned, 4>> parts;
  };
  const std::vector<Case> cases = {
      {L"1.0.705.50", std::array<unsigned, 4>{1, 0, 705, 50}},
      {L"131.0.2903.40", std::array<unsigned, 4>{131, 0, 2903, 40}},
      {L"0.0.0.0", std::array<unsigned, 4>{0, 0, 0, 0}},
      {L"4294967295.0.0.1", std::array<unsigned, 4>{4294967295u, 0, 0, 1}},
      {L"4294967296.0.0.1", std::nullopt},
      {L"1.0.705", std::nullopt},
      {L"1.0.705.50.1", std::nullopt},
      {L"1.0..50", std::nullopt},
      {L".1.0.705", std::nullopt},
      {L"1.0.705.", std::nullopt},
      {L"1.0.705.5a", std::nullopt},
      {L" 1.0.705.50", std::nullopt},
      {L"-1.0.705.50", std::nullopt},
      {L"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_runtime_version(c.text);
    EXPECT_EQ(parsed.has_value(), c.parts.has_value()) << c.text;
    if (parsed && c.parts) {
      EXPECT_EQ(parsed->parts, *c.parts) << c.text;
    }
  }
}

TEST(StandInRuntimeVersion, AnInterfaceComesWithTheReleaseThatBroughtIt) {
  struct Case {
    const wchar_t* runtime;
    const IID* id;
    bool offered;
  };
  const std::vector<Case> cases = {
      {L"1.0.705.50", &IID_ICoreWebView2Controller, true},
      {L"1.0.705.50", &IID_ICoreWebView2, true},
      {L"1.0.705.50", &IID_ICoreWebView2Settings, true},
      {L"1.0.705.50", &IID_ICoreWebView2Controller2, false},
      {L"1.0.774.43", &IID_ICoreWebView2Controller2, false},
      {L"1.0.774.44", &IID_ICoreWebView2Controller2, true},
      {L"1.0.775.0", &IID_ICoreWebView2Controller2, true},
      {L"1.0.774.44", &IID_ICoreWebView2Settings2, false},
      {L"1.0.864.35", &IID_ICoreWebView2Settings2, true},
      {L"1.0.864.34", &IID_ICoreWebView2Settings3, false},
      {L"1.0.864.35", &IID_ICoreWebView2Settings3, true},
      {L"1.0.864.35", &IID_ICoreWebView2Settings4, false},
      {L"1.0.902.49", &IID_ICoreWebView2Settings4, true},
      {L"1.0.901.100", &IID_ICoreWebView2Settings5, false},
      {L"1.0.902.49", &IID_ICoreWebView2Settings5, true},
      {L"1.0.1210.39", &IID_ICoreWebView2NavigationCompletedEventArgs2, false},
      {L"1.0.1245.22", &IID_ICoreWebView2NavigationCompletedEventArgs2, true},
      // A runtime's own version: Chromium's major number first, the build and patch the same.
      {L"86.0.705.50", &IID_ICoreWebView2Controller2, false},
      {L"131.0.2903.40", &IID_ICoreWebView2Settings5, true},
  };
  for (const Case& c : cases) {
    const auto runtime = parse_runtime_version(c.runtime);
    ASSERT_TRUE(runtime) << c.runtime;
    EXPECT_EQ(runtime_offers(*runtime, *c.id), c.offered) << c.runtime;
  }
  // Without a chosen version, the SDK's target: every interface the stand-in implements.
  EXPECT_TRUE(runtime_offers(acted_runtime_version(), IID_ICoreWebView2Settings5));
}

TEST(StandInAcceleratorKeys, OnlyAcceleratorKeysRaiseTheEvent) {
  struct Case {
    const char* what;
    UINT key;
    bool control, alt, types_character;
    bool raises;
  };
  const std::vector<Case> cases = {
      {"a letter", 'A', false, false, true, false},
      {"Control with a letter", 'A', true, false, true, true},
      {"Alt with a letter", 'A', false, true, true, true},
      {"Enter", VK_RETURN, false, false, true, false},
      {"Control with Enter", VK_RETURN, true, false, true, true},
      {"Tab", VK_TAB, false, false, true, false},
      {"Escape, which types a character", VK_ESCAPE, false, false, true, true},
      {"F12", VK_F12, false, false, false, true},
      {"an arrow", VK_DOWN, false, false, false, true},
      {"Delete", VK_DELETE, false, false, false, true},
      {"Shift", VK_SHIFT, false, false, false, false},
      {"left Shift with Control held", VK_LSHIFT, true, false, false, false},
      {"right Shift with Alt held", VK_RSHIFT, false, true, false, false},
      {"Control itself", VK_CONTROL, true, false, false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(raises_accelerator_key_pressed(c.key, c.control, c.alt, c.types_character), c.raises)
        << c.what;
  }
}

TEST(StandInNavigations, IdsAreRealAndACancelledNavigationCompletesAsCancelled) {
  enum Kind { starting, cancel, completed_ok, completed_failed };
  struct Step {
    Kind kind;
    UINT64 id;
    // starting: how the book takes it; completed: the status, none for a stray id
    std::optional<NavigationStart> start;
    std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> status;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const auto start = [](UINT64 id, NavigationStart how) {
    return Step{starting, id, how, std::nullopt};
  };
  const auto done = [](UINT64 id, bool success,
                       std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> status) {
    return Step{success ? completed_ok : completed_failed, id, std::nullopt, status};
  };
  const std::vector<Case> cases = {
      {"a navigation that loads",
       {start(1, NavigationStart::fresh), done(1, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN)}},
      {"a cancelled one",
       {start(3, NavigationStart::fresh), Step{cancel, 3, {}, {}},
        done(3, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED)}},
      {"one that failed",
       {start(3, NavigationStart::fresh),
        done(3, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED)}},
      {"a redirect keeps its id",
       {start(2, NavigationStart::fresh), start(2, NavigationStart::redirect),
        done(2, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN)}},
      {"no id 0", {start(0, NavigationStart::not_a_navigation_id), done(0, false, std::nullopt)}},
      {"a new id is above the last",
       {start(5, NavigationStart::fresh), done(5, true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN),
        start(5, NavigationStart::not_a_navigation_id),
        start(4, NavigationStart::not_a_navigation_id), start(6, NavigationStart::fresh)}},
      {"a navigation completes once",
       {start(1, NavigationStart::fresh),
        done(1, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED),
        done(1, false, std::nullopt)}},
      {"an id never started does not complete", {done(9, true, std::nullopt)}},
      {"one replaced by the next still completes with its own id",
       {start(1, NavigationStart::fresh), start(2, NavigationStart::fresh), Step{cancel, 2, {}, {}},
        done(1, false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED),
        done(2, false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED)}},
  };
  for (const Case& c : cases) {
    NavigationBook book;
    for (std::size_t at = 0; at < c.steps.size(); ++at) {
      const Step& step = c.steps[at];
      switch (step.kind) {
        case starting:
          EXPECT_EQ(book.starting(step.id), *step.start) << c.what << ", step " << at;
          break;
        case cancel:
          book.cancelled(step.id);
          break;
        case completed_ok:
        case completed_failed:
          EXPECT_EQ(book.completed(step.id, step.kind == completed_ok), step.status)
              << c.what << ", step " << at;
          break;
      }
    }
  }
}

TEST(StandInTopLevelWindow, ReportsWhatChanged) {
  using Json = nlohmann::json;
  struct Case {
    const char* what;
    std::optional<TopLevelState> before;
    TopLevelState now;
    std::vector<Json> reports;
  };
  const Json shown = {{"op", "window"}, {"shown", true}, {"cloaked", false}};
  const std::vector<Case> cases = {
      {"the first look", std::nullopt, {true, false, 1.25}, {shown}},
      {"nothing changed", TopLevelState{true, false, 1.0}, {true, false, 1.0}, {}},
      {"hidden",
       TopLevelState{true, false, 1.0},
       {false, false, 1.0},
       {{{"op", "window"}, {"shown", false}, {"cloaked", false}}}},
      {"cloaked",
       TopLevelState{true, false, 1.0},
       {true, true, 1.0},
       {{{"op", "window"}, {"shown", true}, {"cloaked", true}}}},
      {"uncloaked", TopLevelState{true, true, 1.0}, {true, false, 1.0}, {shown}},
      {"another monitor's scale",
       TopLevelState{true, false, 1.0},
       {true, false, 1.5},
       {{{"op", "scale"}, {"scale", 1.5}}}},
      {"shown on another monitor",
       TopLevelState{false, false, 1.0},
       {true, false, 1.25},
       {shown, {{"op", "scale"}, {"scale", 1.25}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(window_reports(c.before, c.now), c.reports) << c.what;

  EXPECT_EQ(scale_for_dpi(96), 1.0);
  EXPECT_EQ(scale_for_dpi(120), 1.25);
  EXPECT_EQ(scale_for_dpi(144), 1.5);
  EXPECT_EQ(scale_for_dpi(0), 1.0);
}

TEST(StandInDefaultBackground, TakesTheVariableAsTheRuntimeReadsIt) {
  struct Case {
    const wchar_t* value;
    std::optional<std::array<int, 4>> argb;
  };
  const Case cases[] = {
      {L"FFFBFAF7", std::array{255, 0xFB, 0xFA, 0xF7}},
      {L"0xff1c1b19", std::array{255, 0x1C, 0x1B, 0x19}},
      {L"0", std::array{0, 0, 0, 0}},
      {L"FFFFFF", std::array{0, 255, 255, 255}},  // no alpha given: transparent
      {L"80FFFFFF", std::nullopt},                // half transparent: refused
      {L"FFFBFAF7AA", std::nullopt},
      {L"", std::nullopt},
      {L"0x", std::nullopt},
      {L"white", std::nullopt},
  };
  for (const Case& each : cases) {
    const auto colour = parse_default_background(each.value);
    ASSERT_EQ(colour.has_value(), each.argb.has_value())
        << std::string(each.value, each.value + wcslen(each.value));
    if (!colour) continue;
    EXPECT_EQ((std::array<int, 4>{colour->A, colour->R, colour->G, colour->B}), *each.argb);
  }
}

}  // namespace
}  // namespace skrivo::webview2_standin

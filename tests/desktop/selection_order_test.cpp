// The order of the sources a selection reader asks, shared by every platform.
#include "capture/selection_order.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace skrivo {
namespace {

struct Case {
  const char* name;
  std::optional<AccessibleSelection> accessible;
  std::vector<std::optional<std::string>> others;  // PRIMARY, then the clipboard
  std::optional<std::string> text;
  std::optional<std::string> context;
  CaptureVia via;
  std::vector<std::string> asked;
};

TEST(SelectionOrder, TheAccessibilityInterfaceFirstThenEachSourceUntilOneGivesText) {
  const std::vector<Case> cases = {
      {"accessible text with its paragraph",
       AccessibleSelection{false, "  word ", "a word here"},
       {"p", "c"},
       "word",
       "a word here",
       CaptureVia::accessibility,
       {}},
      {"a password field ends the search",
       AccessibleSelection{true, std::nullopt, std::nullopt},
       {"p", "c"},
       std::nullopt,
       std::nullopt,
       CaptureVia::none,
       {}},
      {"blank accessible text goes on",
       AccessibleSelection{false, " \n", "ctx"},
       {"primary", "c"},
       "primary",
       std::nullopt,
       CaptureVia::primary_selection,
       {"primary"}},
      {"no accessible focus, blank PRIMARY",
       std::nullopt,
       {"\t", " copied "},
       "copied",
       std::nullopt,
       CaptureVia::clipboard,
       {"primary", "clipboard"}},
      {"nothing anywhere",
       std::nullopt,
       {std::nullopt, std::nullopt},
       std::nullopt,
       std::nullopt,
       CaptureVia::none,
       {"primary", "clipboard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> asked;
    const Capture capture = read_selection_in_order(
        [] { return std::optional<std::string>("Reader"); }, [&] { return c.accessible; },
        {{CaptureVia::primary_selection,
          [&] {
            asked.push_back("primary");
            return c.others[0];
          }},
         {CaptureVia::clipboard, [&] {
            asked.push_back("clipboard");
            return c.others[1];
          }}});
    EXPECT_EQ(capture.text, c.text);
    EXPECT_EQ(capture.context, c.context);
    EXPECT_EQ(capture.via, c.via);
    EXPECT_EQ(capture.app, "Reader");
    EXPECT_EQ(capture.permission, Permission::not_needed);
    EXPECT_EQ(asked, c.asked);
  }
}

TEST(SelectionOrder, ASourceThatFailsKeepsWhatWasReadAndStillGivesARecord) {
  bool clipboard_asked = false;
  const Capture capture =
      read_selection_in_order([] { return std::optional<std::string>("Reader"); },
                              [] { return std::optional<AccessibleSelection>(); },
                              {{CaptureVia::primary_selection,
                                []() -> std::optional<std::string> { throw std::bad_alloc(); }},
                               {CaptureVia::clipboard, [&] {
                                  clipboard_asked = true;
                                  return std::optional<std::string>("late");
                                }}});
  EXPECT_EQ(capture.app, "Reader");
  EXPECT_FALSE(capture.text.has_value());
  EXPECT_EQ(capture.via, CaptureVia::none);
  EXPECT_FALSE(clipboard_asked);
}

}  // namespace
}  // namespace skrivo

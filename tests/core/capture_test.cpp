#include <gtest/gtest.h>

#include "capture/capture.hpp"
#include <nlohmann/json.hpp>

namespace skrivo {
namespace {

std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

TEST(CaptureTextRule, TrimsWhiteSpaceAndKeepsAThousandScalarValues) {
  struct Case {
    std::string raw;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"  word \n", "word"},
      {"\xE3\x80\x80word\xC2\xA0", "word"},              // ideographic space, no-break space
      {"\xE2\x80\xAF\xC2\x85word\xE2\x80\xA8", "word"},  // narrow nbsp, NEL, line separator
      {"\xE2\x80\x8Bword", "\xE2\x80\x8Bword"},          // zero-width space is no White_Space
      {" \t\r\n ", std::nullopt},
      {"", std::nullopt},
      {"two words", "two words"},
      {repeat("a", 1500), repeat("a", 1000)},
      {repeat("\xF0\x9F\x98\x80", 1000), repeat("\xF0\x9F\x98\x80", 1000)},  // 2000 UTF-16 units
      {repeat("\xF0\x9F\x98\x80", 1001), repeat("\xF0\x9F\x98\x80", 1000)},
      {" " + repeat("b", 1000) + " ", repeat("b", 1000)},
      {"bad\xFFtail", "bad\xEF\xBF\xBDtail"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply_capture_text_rule(c.raw), c.expected) << c.raw.substr(0, 40);
  }
}

TEST(Capture, SerialisesTheFiveMembersInOrderWithoutTheAnchor) {
  Capture capture;
  capture.anchor = Rect{1, 2, 3, 4};
  capture.text = "word";
  capture.app = "Text Editor";
  capture.via = CaptureVia::clipboard;
  EXPECT_EQ(
      capture_to_json(capture).dump(),
      R"({"text":"word","context":null,"app":"Text Editor","permission":"not_needed","via":"clipboard"})");
}

}  // namespace
}  // namespace skrivo

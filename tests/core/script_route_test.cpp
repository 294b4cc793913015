// The core's script routing follows the card's rule, case for case.
#include <gtest/gtest.h>

#include "api/script_route.hpp"

namespace skrivo {
namespace {

TEST(ScriptRoute, DetectsScriptsAndLanguages) {
  const std::pair<const char*, const char*> texts[] = {
      {"\xEC\x95\x88\xEB\x85\x95", "hangul"},
      {"\xE9\xA3\x9F\xE3\x81\xB9\xE3\x82\x8B", "kana"},
      {"\xE6\xBC\xA2\xE5\xAD\x97", "han"},
      {"\xDA\xA9\xD8\xAA\xD8\xA7\xD8\xA8", "arabic"},
      {"\xD7\xA1\xD7\xA4\xD7\xA8", "hebrew"},
      {"Moskva \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0", "cyrillic"},
      {"\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82", "greek"},
      {"\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2", "thai"},
      {"caf\xC3\xA9", "latin"},
      {"\xC9\x96\xE1\xBA\x9E", "latin"},
      {"123 !?", "unknown"},
      {"", "unknown"},
  };
  for (const auto& [text, script] : texts) EXPECT_EQ(detect_script(text), script) << text;

  const std::pair<const char*, const char*> codes[] = {
      {"fa-IR", "arabic"}, {"RU", "cyrillic"}, {"zh_Hant", "han"}, {"ja", "kana"},
      {"ko-KR", "hangul"}, {"en-GB", "latin"}, {"xx", "latin"},    {"", "latin"},
  };
  for (const auto& [code, script] : codes) EXPECT_EQ(script_of_language(code), script) << code;
}

TEST(ScriptRoute, RoutesAsTheCardDoes) {
  const Json english = {{"id", "EN"}, {"title", "English"}, {"targetLang", "en"}};
  const Json persian = {{"id", "FA"}, {"title", "Persian"}, {"targetLang", "fa-IR"}};
  const Json persian2 = {{"id", "FA2"}, {"title", "Farsi 2"}, {"targetLang", "fa"}};
  const std::string persian_word = "\xDA\xA9\xD8\xAA\xD8\xA7\xD8\xA8";
  struct Case {
    const char* name;
    std::string word;
    std::optional<std::string> chosen;
    std::vector<Json> all;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"one notebook of the script takes it", persian_word, "EN", {english, persian}, "FA"},
      {"with two of the script it stays", persian_word, "EN", {english, persian, persian2}, "EN"},
      {"with none there is none", persian_word, "EN", {english}, std::nullopt},
      {"a word of the chosen script stays", "book", "EN", {english, persian}, "EN"},
      {"a word of unknown script stays", "123", "FA", {english, persian}, "FA"},
      {"without a chosen notebook there is none",
       persian_word,
       std::nullopt,
       {persian},
       std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(route_by_script(c.word, c.chosen, c.all), c.expected) << c.name;
}

}  // namespace
}  // namespace skrivo

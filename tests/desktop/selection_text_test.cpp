// The text rules every selection reader shares: cuts in UTF-16 units, the blank test and the
// paragraph found in a toolkit's whole text.
#include "capture/selection_text.hpp"

#include <gtest/gtest.h>

namespace skrivo {
namespace {

TEST(SelectionText, CutsCountUtf16UnitsAndNeverSplitACharacter) {
  struct Case {
    std::string text;
    std::size_t units;
    std::string kept;
  };
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E: two units
  for (const Case& c : std::vector<Case>{
           {"word", 10, "word"},
           {"word", 2, "wo"},
           {"\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},  // é counts one
           {"a" + clef, 2, "a"},                   // the pair does not fit in one unit
           {"a" + clef, 3, "a" + clef},
           {"", 5, ""},
           {"ab\xE2\x82", 5, "ab"},  // a cut-off sequence at the end is left out
       }) {
    EXPECT_EQ(cut_to_utf16_units(c.text, c.units), c.kept) << c.text << " / " << c.units;
  }
  EXPECT_EQ(cut_to_utf16_units(std::string(1200, 'x'), kSelectionUnits).size(), 1000u);
}

TEST(SelectionText, BlankMeansOnlyWhiteSpace) {
  EXPECT_TRUE(is_blank(""));
  EXPECT_TRUE(is_blank(" \t\n\xE3\x80\x80\xC2\xA0"));  // ideographic and no-break spaces
  EXPECT_FALSE(is_blank("  a "));
  EXPECT_EQ(paragraph_context(" \n "), std::nullopt);
  EXPECT_EQ(paragraph_context("  A line.  "), "  A line.  ");  // untrimmed
  EXPECT_EQ(paragraph_context(std::string(3000, 'p'))->size(), kParagraphUnits);
}

TEST(SelectionText, TheParagraphIsTheRunBetweenTheLineBreaksAroundTheSelection) {
  const std::string text = "First line.\nThe s\xC3\xA9lected word.\n\nLast.";
  struct Case {
    std::size_t offset;  // in characters
    std::optional<std::string> paragraph;
  };
  for (const Case& c : std::vector<Case>{
           {0, "First line."},
           {5, "First line."},
           {11, "First line."},  // on the line break itself
           {12, "The s\xC3\xA9lected word."},
           {18, "The s\xC3\xA9lected word."},  // just after the two-byte é
           {31, std::nullopt},                 // the empty line between
           {32, "Last."},
           {37, "Last."},  // the end of the text
           {38, std::nullopt},
       }) {
    EXPECT_EQ(paragraph_in_whole_text(text, c.offset), c.paragraph) << c.offset;
  }
  EXPECT_EQ(paragraph_in_whole_text("bad \xFF bytes", 0), std::nullopt);
}

TEST(SelectionText, LaidOutTextGivesTheCharactersAroundTheSelectionWithinTheText) {
  struct Case {
    std::size_t start, finish, count;
    std::size_t begin, end;
  };
  for (const Case& c : std::vector<Case>{
           {0, 5, 100, 0, 100},             // a short page: all of it
           {1000, 1005, 5000, 400, 1605},   // the reach each side
           {600, 610, 1200, 0, 1200},       // exactly the reach before, short of it after
           {4990, 5000, 5000, 4390, 5000},  // at the end of the text
           {70, 60, 100, 0, 100},           // an end before the start is the start
           {150, 160, 100, 0, 100},         // past the end: within the text
       }) {
    const CharacterSpan span = laid_out_context_span(c.start, c.finish, c.count);
    EXPECT_EQ(span.begin, c.begin) << c.start << "-" << c.finish << " of " << c.count;
    EXPECT_EQ(span.end, c.end) << c.start << "-" << c.finish << " of " << c.count;
  }
}

}  // namespace
}  // namespace skrivo

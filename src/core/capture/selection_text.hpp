#pragma once
// What every selection reader does with the text it gets: the limits it cuts to, counted in
// UTF-16 code units as the pages count, and the paragraph around a selection.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skrivo {

inline constexpr std::size_t kSelectionUnits = 1000;  // the selected text
inline constexpr std::size_t kParagraphUnits = 2400;  // its paragraph

// Cuts UTF-8 text to at most `units` UTF-16 code units, never inside a character.
std::string cut_to_utf16_units(std::string text, std::size_t units);

// True when the text holds nothing but Unicode White_Space (or nothing at all).
bool is_blank(std::string_view text);

// The paragraph as a reader reports it: cut to the paragraph limit and kept as given
// (untrimmed); nothing when it is blank.
std::optional<std::string> paragraph_context(std::string paragraph);

// For toolkits that report no paragraphs but give their whole text: the run of characters
// between the line breaks around the character at `offset` (counted in scalar values), as
// paragraph_context gives it. Nothing for text that is not UTF-8 or an offset past its end.
std::optional<std::string> paragraph_in_whole_text(std::string_view whole, std::size_t offset);

// Where text is laid out in lines rather than held in paragraphs (a page of a PDF document), a
// sentence runs on over line breaks: the context of a selection there is the text this many
// characters on each side of it, from which the card takes the sentence.
inline constexpr std::size_t kLaidOutReach = 600;

struct CharacterSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The characters [begin, end) around the selection [start, finish) in a text of `count`
// characters, reaching kLaidOutReach each side, within the text.
CharacterSpan laid_out_context_span(std::size_t start, std::size_t finish, std::size_t count);

}  // namespace skrivo

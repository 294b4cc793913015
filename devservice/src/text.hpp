// Small UTF-8 text helpers: trimming blanks, a case fold for comparing headwords.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace devservice {

// Decodes one UTF-8 sequence at `pos`; advances `pos`. Nothing for a malformed sequence.
std::optional<char32_t> next_code_point(std::string_view text, std::size_t& pos);

bool is_valid_utf8(std::string_view text);

// Number of Unicode scalar values, or nothing when the text is not valid UTF-8.
std::optional<std::size_t> code_point_count(std::string_view text);

// Unicode White_Space (plus U+FEFF) at both ends removed.
std::string trim_blank(std::string_view text);

// A lower-case form for comparing headwords: ASCII, Latin-1, Latin Extended-A, Greek and
// Cyrillic capitals are lowered; everything else is kept.
std::string fold_case(std::string_view text);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t c);

}  // namespace devservice

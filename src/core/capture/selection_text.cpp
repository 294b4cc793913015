#include "capture/selection_text.hpp"

#include <algorithm>

#include "util/utf8.hpp"

namespace skrivo {
namespace {

// Bytes of the UTF-8 sequence that `lead` starts; a stray continuation byte counts as one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

std::string cut_to_utf16_units(std::string text, std::size_t units) {
  std::size_t used = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t length = sequence_length(static_cast<unsigned char>(text[i]));
    const std::size_t cost = length == 4 ? 2 : 1;  // beyond the BMP: a surrogate pair
    if (used + cost > units || i + length > text.size()) break;
    used += cost;
    i += length;
  }
  text.resize(i);
  return text;
}

bool is_blank(std::string_view text) {
  for (char32_t c : utf8::decode(text)) {
    if (!utf8::is_white_space(c)) return false;
  }
  return true;
}

std::optional<std::string> paragraph_context(std::string paragraph) {
  std::string cut = cut_to_utf16_units(std::move(paragraph), kParagraphUnits);
  if (is_blank(cut)) return std::nullopt;
  return cut;
}

std::optional<std::string> paragraph_in_whole_text(std::string_view whole, std::size_t offset) {
  if (!utf8::is_valid(whole)) return std::nullopt;
  // The byte where the character at `offset` starts.
  std::size_t position = 0;
  for (std::size_t seen = 0; seen < offset; ++seen) {
    if (position >= whole.size()) return std::nullopt;
    position += sequence_length(static_cast<unsigned char>(whole[position]));
  }
  if (position > whole.size()) return std::nullopt;
  const std::size_t before =
      position == 0 ? std::string_view::npos : whole.rfind('\n', position - 1);
  const std::size_t begin = before == std::string_view::npos ? 0 : before + 1;
  const std::size_t after = whole.find('\n', position);
  const std::size_t end = after == std::string_view::npos ? whole.size() : after;
  return paragraph_context(std::string(whole.substr(begin, end - begin)));
}

CharacterSpan laid_out_context_span(std::size_t start, std::size_t finish, std::size_t count) {
  finish = std::min(std::max(start, finish), count);
  start = std::min(start, finish);
  return CharacterSpan{start > kLaidOutReach ? start - kLaidOutReach : 0,
                       std::min(count - finish, kLaidOutReach) + finish};
}

}  // namespace skrivo

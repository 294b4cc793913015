#pragma once
// UTF-8 helpers for text that crosses into the core: validation, decoding and counting.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace skrivo::utf8 {

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// Decodes to scalar values; each ill-formed sequence becomes U+FFFD.
std::vector<char32_t> decode(std::string_view bytes);

// The bytes as well-formed UTF-8: each byte of an ill-formed sequence becomes U+FFFD, as decode
// reads it. For text from outside (file names, other applications), so that it can be carried in
// JSON and shown.
std::string make_valid(std::string_view bytes);

// Encodes scalar values as UTF-8.
std::string encode(const std::vector<char32_t>& code_points);
void append(std::string& out, char32_t code_point);

// Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The text without White_Space at either end.
std::string trim_white_space(std::string_view bytes);

// Length in UTF-16 code units of well-formed text.
std::size_t utf16_length(std::string_view bytes);

}  // namespace skrivo::utf8

#pragma once
// Identifiers the core makes or accepts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace skrivo {

// A version-4 UUID in its canonical lowercase hyphenated form, made from 16 random bytes.
std::string uuid_v4_from_bytes(std::array<std::uint8_t, 16> bytes);

// Ids of notebooks and words: exactly 26 characters, each 0-9 or A-Z.
bool is_service_id(std::string_view id);

}  // namespace skrivo

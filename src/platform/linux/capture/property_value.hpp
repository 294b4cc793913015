#pragma once
// A property's value as read from the server or handed over by a selection's owner: no X calls,
// so that the rules which put it together can be tested and fuzzed alone.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skrivo::platform::x11 {

struct Property {
  std::uint32_t type = 0;  // an atom; 0 is None
  std::uint8_t format = 0;
  std::vector<std::uint8_t> bytes;
  // Part of the value was left out (past a limit, or a split last unit): what is kept must not
  // stand for the whole value. A size alone cannot tell, as a cut to whole units can leave
  // exactly the room there was.
  bool cut = false;
};

// The bytes of one unit of a format: 2 for 16, 4 for 32, 1 for anything else.
constexpr std::size_t unit_bytes(std::uint8_t format) {
  return format == 32 ? 4u : format == 16 ? 2u : 1u;
}

}  // namespace skrivo::platform::x11

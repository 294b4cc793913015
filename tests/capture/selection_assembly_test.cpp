// Putting property and selection values together within a limit, by tables: what is kept, and
// whether the value is marked cut.
#include "selection_assembly.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace skrivo::platform::x11 {
namespace {

constexpr std::uint32_t kIncr = 90;
constexpr std::uint32_t kType = 31;

std::vector<std::uint8_t> numbered(std::size_t size, std::uint8_t from = 1) {
  std::vector<std::uint8_t> out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(from + i);
  return out;
}

// Reads a property the way the X server answers GetProperty: from 4 * offset bytes on, at most
// 4 * length of them, and how many are left after those.
struct Read {
  Property value;
  int answers = 0;
};
Read read_property(const std::vector<std::uint8_t>& stored, std::uint8_t format, std::size_t limit,
                   std::uint32_t most_units) {
  PropertyAssembly assembly(limit, most_units);
  Read out;
  while (true) {
    const PropertyAssembly::Request asked = assembly.request();
    const std::size_t from = std::min<std::size_t>(std::size_t{asked.offset} * 4, stored.size());
    const std::size_t given =
        std::min<std::size_t>(stored.size() - from, std::size_t{asked.length} * 4);
    ++out.answers;
    const std::span<const std::uint8_t> part(stored.data() + from, given);
    if (!assembly.take(kType, format, part, stored.size() - from - given)) break;
  }
  out.value = std::move(assembly).finish();
  return out;
}

TEST(PropertyAssembly, KeepsWholeUnitsWithinTheLimitAndSaysWhenItCut) {
  struct Case {
    const char* why;
    std::uint8_t format;
    std::size_t size;
    std::size_t limit;
    std::uint32_t most_units;
    std::size_t kept;
    bool cut;
    int answers;
  };
  const Case cases[] = {
      {"fits in one answer", 8, 100, 1000, 1u << 20, 100, false, 1},
      {"fills the limit exactly", 32, 1024, 1024, 1u << 20, 1024, false, 1},
      {"one unit over: the kept part fills the limit", 32, 1028, 1024, 1u << 20, 1024, true, 1},
      {"one unit over, one byte of room more", 32, 1028, 1025, 1u << 20, 1024, true, 1},
      {"16-bit units cut to the limit", 16, 10, 7, 1u << 20, 6, true, 1},
      {"bytes cut to the limit", 8, 10, 7, 1u << 20, 7, true, 1},
      {"no room at all", 8, 10, 0, 1u << 20, 0, true, 1},
      {"empty", 8, 0, 0, 1u << 20, 0, false, 1},
      {"in several answers, whole", 8, 30, 100, 2, 30, false, 4},
      {"in several answers, cut", 32, 40, 30, 2, 28, true, 4},
      {"in several answers, ending on the limit with more left", 8, 40, 16, 2, 16, true, 2},
      {"a split last unit as stored", 32, 10, 100, 1u << 20, 8, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::vector<std::uint8_t> stored = numbered(c.size);
    const Read read = read_property(stored, c.format, c.limit, c.most_units);
    EXPECT_EQ(read.value.type, kType);
    EXPECT_EQ(read.value.format, c.format);
    EXPECT_EQ(read.value.bytes,
              std::vector<std::uint8_t>(stored.begin(),
                                        stored.begin() + static_cast<std::ptrdiff_t>(c.kept)));
    EXPECT_EQ(read.value.cut, c.cut);
    EXPECT_EQ(read.answers, c.answers);
  }
}

// The property is replaced between two answers, or an answer with more after it does not end on
// a whole 32-bit unit: the rest is not asked for, and what was read is no whole value.
TEST(PropertyAssembly, AnswersThatDoNotJoinEndTheReadAsCut) {
  const std::vector<std::uint8_t> four = numbered(4);
  const std::vector<std::uint8_t> three = numbered(3);
  {
    PropertyAssembly assembly(100);
    EXPECT_TRUE(assembly.take(kType, 8, four, 4));
    EXPECT_FALSE(assembly.take(kType + 1, 8, four, 0));
    const Property value = std::move(assembly).finish();
    EXPECT_EQ(value.bytes, four);
    EXPECT_TRUE(value.cut);
  }
  {
    PropertyAssembly assembly(100);
    EXPECT_TRUE(assembly.take(kType, 8, four, 4));
    EXPECT_FALSE(assembly.take(kType, 16, four, 0));
    EXPECT_TRUE(std::move(assembly).finish().cut);
  }
  {
    PropertyAssembly assembly(100);
    EXPECT_FALSE(assembly.take(kType, 8, three, 5));
    EXPECT_TRUE(std::move(assembly).finish().cut);
  }
  {
    PropertyAssembly assembly(100);
    EXPECT_FALSE(assembly.take(kType, 8, {}, 5));
    EXPECT_TRUE(std::move(assembly).finish().cut);
  }
}

Property piece(std::uint8_t format, std::vector<std::uint8_t> bytes, bool cut = false,
               std::uint32_t type = kType) {
  return Property{type, format, std::move(bytes), cut};
}

TEST(SelectionAssembly, PutsTheValueTogetherWithinTheLimit) {
  struct Case {
    const char* why;
    std::size_t limit;
    std::vector<Property> reads;  // the first answer, then the pieces
    bool done;
    std::uint8_t format;
    std::vector<std::uint8_t> kept;
    bool cut;
  };
  const Property announcement = piece(32, {0, 1, 0, 0}, false, kIncr);
  const Property end = piece(8, {});
  const std::vector<Case> cases = {
      {"the value in the first answer", 10, {piece(8, {1, 2, 3})}, true, 8, {1, 2, 3}, false},
      {"the first answer, read cut", 10, {piece(8, {1, 2, 3}, true)}, true, 8, {1, 2, 3}, true},
      {"the first answer, over the limit", 2, {piece(8, {1, 2, 3})}, true, 8, {1, 2}, true},
      {"the first answer, a split unit",
       10,
       {piece(32, {1, 2, 3, 4, 5})},
       true,
       32,
       {1, 2, 3, 4},
       true},
      {"the first answer is empty", 10, {piece(8, {})}, true, 8, {}, false},
      {"pieces within the limit",
       10,
       {announcement, piece(8, {1, 2, 3}), piece(8, {4, 5, 6}), end},
       true,
       8,
       {1, 2, 3, 4, 5, 6},
       false},
      {"pieces filling the limit exactly",
       6,
       {announcement, piece(8, {1, 2, 3}), piece(8, {4, 5, 6}), end},
       true,
       8,
       {1, 2, 3, 4, 5, 6},
       false},
      {"pieces over the limit",
       5,
       {announcement, piece(8, {1, 2, 3}), piece(8, {4, 5, 6}), end},
       true,
       8,
       {1, 2, 3, 4, 5},
       true},
      {"32-bit pieces cut: the kept part fills the limit",
       8,
       {announcement, piece(32, {1, 2, 3, 4}), piece(32, {5, 6, 7, 8, 9, 10, 11, 12}), end},
       true,
       32,
       {1, 2, 3, 4, 5, 6, 7, 8},
       true},
      {"32-bit pieces cut inside a unit",
       10,
       {announcement, piece(32, {1, 2, 3, 4}), piece(32, {5, 6, 7, 8, 9, 10, 11, 12}), end},
       true,
       32,
       {1, 2, 3, 4, 5, 6, 7, 8},
       true},
      {"a piece read cut", 100, {announcement, piece(8, {1, 2}, true), end}, true, 8, {1, 2}, true},
      {"a piece read empty for want of room does not end it",
       2,
       {announcement, piece(8, {1, 2}), piece(8, {}, true), piece(8, {3})},
       false,
       8,
       {1, 2},
       true},
      {"and the empty piece after it does",
       2,
       {announcement, piece(8, {1, 2}), piece(8, {}, true), piece(8, {}, true), end},
       true,
       8,
       {1, 2},
       true},
      {"the first piece gives the type and format",
       100,
       {announcement, piece(16, {1, 2}), end},
       true,
       16,
       {1, 2},
       false},
      {"a piece of another format",
       100,
       {announcement, piece(8, {1, 2}), piece(32, {3, 4, 5, 6}), end},
       true,
       8,
       {1, 2},
       true},
      {"nothing is kept after a cut",
       100,
       {announcement, piece(8, {1, 2}), piece(32, {3, 4, 5, 6}), piece(8, {7}), end},
       true,
       8,
       {1, 2},
       true},
      {"an announcement read cut counts for nothing",
       100,
       {piece(32, {}, true, kIncr), piece(8, {1}), end},
       true,
       8,
       {1},
       false},
      {"no empty piece yet", 100, {announcement, piece(8, {1, 2})}, false, 8, {1, 2}, false},
      {"nothing after the end is taken",
       100,
       {announcement, piece(8, {1}), end, piece(8, {2})},
       true,
       8,
       {1},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    SelectionAssembly assembly(c.limit, kIncr);
    for (const Property& read : c.reads) assembly.take(read);
    EXPECT_EQ(assembly.done(), c.done);
    const Property value = std::move(assembly).finish();
    EXPECT_EQ(value.format, c.format);
    EXPECT_EQ(value.bytes, c.kept);
    EXPECT_EQ(value.cut, c.cut);
  }
}

// The room left is what the next piece is read with; it never goes below nothing.
TEST(SelectionAssembly, TheRoomLeftShrinksToNothing) {
  SelectionAssembly assembly(5, kIncr);
  EXPECT_EQ(assembly.room(), 5u);
  assembly.take(piece(32, {}, false, kIncr));
  EXPECT_EQ(assembly.room(), 5u);
  assembly.take(piece(8, {1, 2, 3}));
  EXPECT_EQ(assembly.room(), 2u);
  assembly.take(piece(8, {4, 5, 6}));
  EXPECT_EQ(assembly.room(), 0u);
}

}  // namespace
}  // namespace skrivo::platform::x11

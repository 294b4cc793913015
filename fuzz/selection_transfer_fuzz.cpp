// Whatever a selection's owner writes into the requestor's property, the value put together from
// it never passes the limit, holds whole units of its format, is always the start of what the
// owner gave, and is never reported whole when anything of it was left out. The transfer ends at
// the owner's empty piece and at no other.
//
// The input: the limit (2 bytes, little-endian), the most 32-bit units the server gives in one
// answer (1 byte, plus one), then the properties the owner writes, each a type (0: none, the
// read finds nothing; 1: the incremental announcement; else that type), a format, a length (2
// bytes, little-endian) and that many bytes. The first is the answer to the conversion; after an
// announcement, each next one is a piece.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "selection_assembly.hpp"

namespace {

using skrivo::platform::x11::Property;
using skrivo::platform::x11::PropertyAssembly;
using skrivo::platform::x11::SelectionAssembly;

constexpr std::uint32_t kNoType = 0;
constexpr std::uint32_t kIncr = 1;

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::size_t u16() {
    const std::size_t low = byte();
    return low | std::size_t{byte()} << 8;
  }
  std::span<const std::uint8_t> bytes(std::size_t count) {
    count = std::min(count, size_ - std::min(at_, size_));
    const std::span<const std::uint8_t> out(data_ + at_, count);
    at_ += count;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The bytes of one unit as the X protocol defines formats, written apart from the code under test.
std::size_t unit_of(std::uint8_t format) {
  switch (format) {
    case 16:
      return 2;
    case 32:
      return 4;
    default:
      return 1;
  }
}

// Reads a stored property as the server answers GetProperty: from 4 * offset bytes on, at most
// 4 * length of them, and the count left after those.
Property read_property(std::uint32_t type, std::uint8_t format,
                       std::span<const std::uint8_t> stored, std::size_t limit,
                       std::uint32_t most_units) {
  PropertyAssembly assembly(limit, most_units);
  while (true) {
    const PropertyAssembly::Request asked = assembly.request();
    const std::size_t from = std::min<std::size_t>(std::size_t{asked.offset} * 4, stored.size());
    const std::size_t given =
        std::min<std::size_t>(stored.size() - from, std::size_t{asked.length} * 4);
    if (!assembly.take(type, format, stored.subspan(from, given), stored.size() - from - given))
      break;
  }
  return std::move(assembly).finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  const std::size_t limit = input.u16();
  const auto most_units = static_cast<std::uint32_t>(input.byte()) + 1;

  SelectionAssembly assembly(limit, kIncr);
  // What the owner gave for the value, kept apart: the direct answer, or the pieces before the
  // empty one.
  std::vector<std::uint8_t> given;
  bool answered = false;
  bool ended = false;
  bool typed = false;
  std::uint8_t format_given = 0;
  while (!input.empty() && !assembly.done()) {
    const std::uint32_t type = input.byte();
    const std::uint8_t format = input.byte();
    const std::span<const std::uint8_t> stored = input.bytes(input.u16());
    if (type == kNoType) {
      if (!answered) return 0;  // no answer: the conversion gives nothing
      continue;                 // a piece that cannot be read is waited past
    }
    const std::size_t room = answered ? assembly.room() : limit;
    assembly.take(read_property(type, format, stored, room, most_units));
    if (!answered) {
      answered = true;
      ended = type != kIncr;
      if (ended) {
        given.assign(stored.begin(), stored.end());
        format_given = format;
      }
    } else if (stored.empty()) {
      ended = true;
    } else {
      given.insert(given.end(), stored.begin(), stored.end());
      if (!typed) format_given = format;
      typed = true;
    }
    if (assembly.done() != ended) std::abort();
  }

  const Property value = std::move(assembly).finish();
  if (value.bytes.size() > limit) std::abort();
  if (value.bytes.size() % unit_of(value.format) != 0) std::abort();
  if (value.format != format_given) std::abort();
  if (value.bytes.size() > given.size() ||
      !std::equal(value.bytes.begin(), value.bytes.end(), given.begin())) {
    std::abort();
  }
  // Anything left out, by the limit, by whole units or otherwise, and the value is not whole.
  if (value.bytes.size() < given.size() && !value.cut) std::abort();
  return 0;
}

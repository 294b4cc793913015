#include "selection_assembly.hpp"

#include <algorithm>
#include <utility>

namespace skrivo::platform::x11 {
namespace {

// Appends what fits under the limit; the value is cut when not everything did.
void append_within(Property& value, std::span<const std::uint8_t> bytes, std::size_t limit) {
  const std::size_t room = limit - std::min(limit, value.bytes.size());
  const std::size_t kept = std::min(room, bytes.size());
  value.bytes.insert(value.bytes.end(), bytes.begin(),
                     bytes.begin() + static_cast<std::ptrdiff_t>(kept));
  if (kept < bytes.size()) value.cut = true;
}

// A cut never splits a 16- or 32-bit value: a split last unit is left out.
Property in_whole_units(Property value) {
  const std::size_t split = value.bytes.size() % unit_bytes(value.format);
  if (split != 0) {
    value.bytes.resize(value.bytes.size() - split);
    value.cut = true;
  }
  return value;
}

}  // namespace

PropertyAssembly::PropertyAssembly(std::size_t limit, std::uint32_t most_units_per_answer)
    : limit_(limit), most_units_(std::max<std::uint32_t>(most_units_per_answer, 1)) {}

PropertyAssembly::Request PropertyAssembly::request() const {
  const std::size_t room = limit_ - value_.bytes.size();
  const std::size_t units = std::min<std::size_t>(room / 4 + (room % 4 != 0 ? 1 : 0), most_units_);
  return Request{static_cast<std::uint32_t>(received_ / 4), static_cast<std::uint32_t>(units)};
}

bool PropertyAssembly::take(std::uint32_t type, std::uint8_t format,
                            std::span<const std::uint8_t> bytes, std::size_t bytes_after) {
  if (!typed_) {
    value_.type = type;
    value_.format = format;
    typed_ = true;
  } else if (type != value_.type || format != value_.format) {
    // Replaced between two answers: what was read is no one value.
    value_.cut = true;
    return false;
  }
  append_within(value_, bytes, limit_);
  received_ += bytes.size();
  if (bytes_after == 0) return false;
  // More is left. It is asked for while there is room and the answers end on whole 32-bit units,
  // as the server's do whenever more follows; otherwise the rest is left out.
  if (value_.cut || value_.bytes.size() >= limit_ || bytes.empty() || received_ % 4 != 0) {
    value_.cut = true;
    return false;
  }
  return true;
}

Property PropertyAssembly::finish() && {
  return in_whole_units(std::move(value_));
}

SelectionAssembly::SelectionAssembly(std::size_t limit, std::uint32_t incremental_type)
    : limit_(limit), incremental_type_(incremental_type) {}

void SelectionAssembly::take(const Property& read) {
  if (done_) return;
  if (!answered_) {
    answered_ = true;
    if (read.type == incremental_type_) return;  // the announcement: the pieces follow
    done_ = true;                                // the value itself
  } else if (read.bytes.empty() && !read.cut) {
    // An empty piece ends the transfer; a piece read empty because none of it fitted does not.
    done_ = true;
    return;
  }
  if (!typed_) {
    value_.type = read.type;
    value_.format = read.format;
    typed_ = true;
  } else if (read.format != value_.format) {
    // Units of another size cannot be joined to the value: it is cut before this piece.
    value_.cut = true;
  }
  // Once cut, the value keeps no more: what is kept is always the start of what was given.
  if (value_.cut) return;
  append_within(value_, read.bytes, limit_);
  if (read.cut) value_.cut = true;
}

Property SelectionAssembly::finish() && {
  return in_whole_units(std::move(value_));
}

}  // namespace skrivo::platform::x11

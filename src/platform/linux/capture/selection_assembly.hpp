#pragma once
// Putting a value together from the pieces it arrives in, within a limit: the server's answers
// to one property read, and the pieces of a selection its owner sends incrementally. Any X client
// sets what is read, so the result never passes the limit, holds whole units of its format only,
// and is marked cut whenever anything was left out. No X calls: tables and a fuzzer drive it.

#include <cstddef>
#include <cstdint>
#include <span>

#include "property_value.hpp"

namespace skrivo::platform::x11 {

// The most a single answer of the server is asked for, in 32-bit units (4 MiB).
inline constexpr std::uint32_t kMostUnitsPerAnswer = 1u << 20;

// The server's answers to one property read: each gives the next part of the value and how many
// bytes are left after it.
class PropertyAssembly {
 public:
  // What to ask the server for next, both in 32-bit units.
  struct Request {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  explicit PropertyAssembly(std::size_t limit,
                            std::uint32_t most_units_per_answer = kMostUnitsPerAnswer);

  // The request for the next part; the first is for the start of the value.
  Request request() const;
  // Takes one answer: its type and format, its bytes, and the bytes the value holds after them.
  // True when the rest should be asked for with request().
  bool take(std::uint32_t type, std::uint8_t format, std::span<const std::uint8_t> bytes,
            std::size_t bytes_after);
  // The value read, cut to whole units of its format.
  Property finish() &&;

 private:
  std::size_t limit_;
  std::uint32_t most_units_;
  std::size_t received_ = 0;  // bytes the server has given, kept or not
  bool typed_ = false;
  Property value_;
};

// A selection's answer as read from the requestor's property: the value itself, or the
// announcement of an incremental transfer, after which each piece comes as a new value of the
// property until an empty one. The first piece with anything in it gives the type and format.
class SelectionAssembly {
 public:
  SelectionAssembly(std::size_t limit, std::uint32_t incremental_type);

  // Takes the property as read: the first answer, then each piece.
  void take(const Property& read);
  // Whether the value is complete: the first answer was the value, or an empty piece came.
  bool done() const { return done_; }
  // What is left of the limit: the most worth reading of the next piece.
  std::size_t room() const { return limit_ - value_.bytes.size(); }
  // The value, cut to whole units of its format.
  Property finish() &&;

 private:
  std::size_t limit_;
  std::uint32_t incremental_type_;
  bool answered_ = false;
  bool typed_ = false;
  bool done_ = false;
  Property value_;
};

}  // namespace skrivo::platform::x11

#pragma once
// What the loopback callback does with one received request head: a pure decision, so it can be
// tested by table and fuzzed without sockets.

#include <optional>
#include <string>
#include <string_view>

#include "auth/callback_page.hpp"

namespace skrivo::auth {

// Longest authorisation code taken from a callback, in bytes.
inline constexpr std::size_t kMaxCodeBytes = 256;

struct CallbackDecision {
  enum class Kind {
    drop,        // not UTF-8: close without answering, keep waiting
    not_found,   // 404, keep waiting
    wrong_link,  // 400 wrong-link page, keep waiting
    denied,      // 200 nothing-connected page, the attempt ends as declined
    code,        // 200 connected page, the attempt ends with `code`
  };
  Kind kind = Kind::drop;
  std::string code;  // 1 to kMaxCodeBytes bytes when kind is code, else empty

  bool ends_attempt() const { return kind == Kind::denied || kind == Kind::code; }
  // The page to answer with; empty for drop.
  std::optional<CallbackPage> page() const;
};

// `head` is the buffer as received (it may be cut short or lack the blank line).
CallbackDecision decide_callback(std::string_view head, std::string_view expected_state);

// Equal length and bytes, in time that depends only on the lengths.
bool equal_in_constant_time(std::string_view a, std::string_view b);

}  // namespace skrivo::auth

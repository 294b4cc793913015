#pragma once
// Reads a request target the way a browser's URL parser reads "http://127.0.0.1" followed by
// that target, so the callback sees the same path and query the browser meant to send.

#include <optional>
#include <string>
#include <string_view>

namespace skrivo::auth {

struct LoopbackUrl {
  std::string path;                  // normalised: dot segments resolved, "\" read as "/"
  std::optional<std::string> query;  // raw, without '?' and without any fragment
};

// Empty when "http://127.0.0.1" + `target` is not a valid URL (bad port, bad IPv4 number,
// forbidden host character, empty host after "@"). Host names outside ASCII are refused rather
// than mapped; the callback never needs one.
std::optional<LoopbackUrl> parse_loopback_url(std::string_view target);

}  // namespace skrivo::auth

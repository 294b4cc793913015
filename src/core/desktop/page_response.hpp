#pragma once
// What the shell answers a page's request for a file with, wherever the file comes from: the
// page table built into the program, or Vite's server in a development build.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skrivo::pages {

// The host of the pages' origin (skrivo://app on Linux).
inline constexpr std::string_view kPageHost = "app";

struct PageResponse {
  int status = 404;
  std::string reason = "Not Found";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // in this order
};

// An answer with its type, the security policy and nosniff (the engine then trusts only these
// headers), never cached.
// Header-only: the pages' library uses it without the core's.
inline PageResponse page_response(int status, std::string reason, std::string content_type,
                                  std::string body, std::string_view policy) {
  PageResponse response;
  response.status = status;
  response.reason = std::move(reason);
  response.headers = {{"Content-Type", std::move(content_type)},
                      {"Content-Security-Policy", std::string(policy)},
                      {"X-Content-Type-Options", "nosniff"},
                      {"Cache-Control", "no-store"}};
  response.body = std::move(body);
  return response;
}

}  // namespace skrivo::pages

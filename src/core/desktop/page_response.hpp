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

}  // namespace skrivo::pages

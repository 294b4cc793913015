#pragma once
// Answers the pages' requests on the skrivo:// scheme from the page table built into the program,
// and tells the pages' addresses from every other.

#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace skrivo::linux_platform {

inline constexpr const char* kPageScheme = "skrivo";
inline constexpr const char* kPageOrigin = "skrivo://app";

// Whether an address is under the pages' origin: nothing of another scheme, another host (one
// that only starts like ours too), a port or a user is one of our pages.
constexpr bool is_page_address(std::string_view address) {
  const std::string_view origin = kPageOrigin;
  if (!address.starts_with(origin)) return false;
  const std::string_view rest = address.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

// Registers the scheme on `context`; nothing outside the table is answered with content.
void register_page_scheme(WebKitWebContext* context);

}  // namespace skrivo::linux_platform

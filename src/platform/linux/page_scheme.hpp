#pragma once
// Answers the pages' requests on the skrivo:// scheme from the page table built into the program
// (or, in a development build, from Vite's server), and tells the pages' addresses from every
// other.

#include <memory>
#include <string>
#include <string_view>

#include "system/http.hpp"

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

// Registers the scheme on `context`; nothing outside the table is answered with content. Given a
// client, the pages come from the development server through it instead, in the answers that
// carry `page_server_token` (desktop/dev_pages.hpp).
void register_page_scheme(WebKitWebContext* context,
                          std::shared_ptr<platform::HttpClient> page_server = nullptr,
                          std::string page_server_token = {});

}  // namespace skrivo::linux_platform

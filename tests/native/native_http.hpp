#pragma once
// The running system's HTTP client, and a stand-in browser, for the suites that talk to the
// local service over real loopback HTTP on whichever system the build is for.

#include <memory>
#include <string>

#include "system/http.hpp"

namespace skrivo::testing {

// The client the program itself uses (libcurl, WinHTTP).
std::unique_ptr<platform::HttpClient> make_native_http_client();

// Opens `url` as a browser would, following redirects; the final status, 0 when none came.
long browse(const std::string& url);

}  // namespace skrivo::testing

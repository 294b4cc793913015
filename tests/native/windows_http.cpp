#include "native/native_http.hpp"
#include "winhttp_client.hpp"

namespace skrivo::testing {

std::unique_ptr<platform::HttpClient> make_native_http_client() {
  return std::move(windows_platform::WinHttpClient::create()).value();
}

// WinHTTP follows redirects by default, as a browser does.
long browse(const std::string& url) {
  auto client = windows_platform::WinHttpClient::create(std::chrono::seconds(10));
  if (!client) return 0;
  auto answer = (*client)->send({"GET", url, {}, std::nullopt});
  return answer ? answer->status : 0;
}

}  // namespace skrivo::testing

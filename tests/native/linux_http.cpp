#include <curl/curl.h>

#include "curl_http_client.hpp"
#include "native/native_http.hpp"

namespace skrivo::testing {

std::unique_ptr<platform::HttpClient> make_native_http_client() {
  return std::move(linux_platform::CurlHttpClient::create()).value();
}

long browse(const std::string& url) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(
      easy, CURLOPT_WRITEFUNCTION,
      +[](char*, std::size_t size, std::size_t count, void*) { return size * count; });
  long status = 0;
  if (curl_easy_perform(easy) == CURLE_OK) curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  return status;
}

}  // namespace skrivo::testing

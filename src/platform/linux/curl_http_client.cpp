#include "curl_http_client.hpp"

#include <curl/curl.h>

#include <memory>
#include <string>

#include "app/build_config.hpp"

namespace skrivo::linux_platform {
namespace {

// Keeps at most platform::kHttpBodyLimit bytes: taking less than given ends the transfer, and
// the answer is then incomplete.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  auto* body = static_cast<std::string*>(out);
  const std::size_t bytes = size * count;
  if (bytes > platform::kHttpBodyLimit - body->size()) return 0;
  body->append(data, bytes);
  return bytes;
}

struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

Result<std::unique_ptr<CurlHttpClient>> CurlHttpClient::create(
    std::chrono::milliseconds total_limit) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return fail(curl_easy_strerror(global));
  std::unique_ptr<CurlHttpClient> client(new CurlHttpClient(total_limit));
  CURLSH* share = curl_share_init();
  if (!share) return fail("curl_share_init failed");
  client->share_ = share;
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &CurlHttpClient::lock);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &CurlHttpClient::unlock);
  curl_share_setopt(share, CURLSHOPT_USERDATA, client.get());
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return client;
}

CurlHttpClient::~CurlHttpClient() {
  for (void* easy : idle_) curl_easy_cleanup(static_cast<CURL*>(easy));
  if (share_) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

void* CurlHttpClient::take_handle() {
  {
    std::lock_guard lock(idle_mutex_);
    if (!idle_.empty()) {
      void* easy = idle_.back();
      idle_.pop_back();
      return easy;
    }
  }
  return curl_easy_init();
}

void CurlHttpClient::return_handle(void* easy) {
  // Nothing of one request may carry into the next: reset drops every option, header list,
  // custom method and body, and keeps only the caches the share holds anyway.
  curl_easy_reset(static_cast<CURL*>(easy));
  std::lock_guard lock(idle_mutex_);
  idle_.push_back(easy);
}

void CurlHttpClient::lock(void*, int data, int, void* self) {
  static_cast<CurlHttpClient*>(self)->locks_[static_cast<std::size_t>(data) % 8].lock();
}

void CurlHttpClient::unlock(void*, int data, void* self) {
  static_cast<CurlHttpClient*>(self)->locks_[static_cast<std::size_t>(data) % 8].unlock();
}

Result<platform::HttpResponse> CurlHttpClient::send(const platform::HttpRequest& request) {
  CURL* handle = static_cast<CURL*>(take_handle());
  if (!handle) return fail("curl_easy_init failed");
  struct Giveback {
    CurlHttpClient* client;
    CURL* handle;
    ~Giveback() { client->return_handle(handle); }
  } giveback{this, handle};

  curl_slist* raw_headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    raw_headers = curl_slist_append(raw_headers, (name + ": " + value).c_str());
  }
  // libcurl would otherwise add "Expect: 100-continue" to larger bodies.
  raw_headers = curl_slist_append(raw_headers, "Expect:");
  std::unique_ptr<curl_slist, ListDeleter> headers(raw_headers);

  static const std::string user_agent = "Skrivo-Desktop/" + std::string(kVersion);
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(handle, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
  curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent.c_str());
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(total_limit_.count()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  if (request.method == "POST") {
    curl_easy_setopt(handle, CURLOPT_POST, 1L);
    const std::string& payload = request.body ? *request.body : body;  // empty when no body
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(payload.size()));
    curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, payload.c_str());
  } else if (request.method != "GET") {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  const CURLcode result = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (result != CURLE_OK && status == 0) return fail(curl_easy_strerror(result));
  const char* type = nullptr;
  curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
  platform::HttpResponse response{static_cast<int>(status), std::move(body), result == CURLE_OK,
                                  type ? type : ""};
  for (const std::string& name : request.answer_headers) {
    curl_header* header = nullptr;
    for (std::size_t index = 0;
         curl_easy_header(handle, name.c_str(), index, CURLH_HEADER, -1, &header) == CURLHE_OK;
         ++index) {
      response.headers.emplace_back(name, header->value);
    }
  }
  return response;
}

}  // namespace skrivo::linux_platform

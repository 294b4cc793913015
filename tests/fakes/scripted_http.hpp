#pragma once
// An HTTP client whose answers a test scripts, and which records every request it was given.

#include <functional>
#include <mutex>
#include <vector>

#include "system/http.hpp"

namespace skrivo::testing {

class ScriptedHttp final : public platform::HttpClient {
 public:
  using Handler = std::function<Result<platform::HttpResponse>(const platform::HttpRequest&)>;
  Handler handler = [](const platform::HttpRequest&) -> Result<platform::HttpResponse> {
    return fail("no answer scripted");
  };

  Result<platform::HttpResponse> send(const platform::HttpRequest& request) override {
    Handler current;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
      current = handler;
    }
    return current(request);
  }

  std::vector<platform::HttpRequest> requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t count(std::string_view url_suffix) {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) {
      if (r.url.size() >= url_suffix.size() &&
          r.url.compare(r.url.size() - url_suffix.size(), url_suffix.size(), url_suffix) == 0) {
        ++n;
      }
    }
    return n;
  }

 private:
  std::mutex mutex_;
  std::vector<platform::HttpRequest> requests_;
};

inline Result<platform::HttpResponse> answer(int status, std::string body = "") {
  return platform::HttpResponse{status, std::move(body), true, {}};
}

inline std::string header(const platform::HttpRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (key == name) return value;
  }
  return "";
}

}  // namespace skrivo::testing

#pragma once
// The process's one HTTP client on libcurl: a shared connection cache, the system's CA store,
// a limit for each whole request (30 s unless told) and platform::kHttpBodyLimit for each
// answer's body.
// It never logs a body or a header.

#include <array>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "system/http.hpp"

namespace skrivo::linux_platform {

class CurlHttpClient final : public platform::HttpClient {
 public:
  static constexpr std::chrono::milliseconds kTotalLimit{30'000};

  // Fails only when libcurl cannot be set up at all.
  static Result<std::unique_ptr<CurlHttpClient>> create(
      std::chrono::milliseconds total_limit = kTotalLimit);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  Result<platform::HttpResponse> send(const platform::HttpRequest& request) override;

 private:
  explicit CurlHttpClient(std::chrono::milliseconds total_limit) : total_limit_(total_limit) {}
  static void lock(void* handle, int data, int access, void* self);
  static void unlock(void* handle, int data, void* self);
  // An easy handle from the idle ones (or a new one), and back again after its request:
  // setting a handle up costs more than a loopback request's own work.
  void* take_handle();
  void return_handle(void* easy);

  std::chrono::milliseconds total_limit_;
  void* share_ = nullptr;            // the CURLSH handle, kept opaque here
  std::array<std::mutex, 8> locks_;  // one per kind of shared data
  std::mutex idle_mutex_;
  std::vector<void*> idle_;  // CURL handles between requests, each reset before its next use
};

}  // namespace skrivo::linux_platform

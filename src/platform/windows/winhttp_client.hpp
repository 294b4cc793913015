#pragma once
// The process's one HTTP client on WinHTTP: one session handle in the asynchronous mode (WinHTTP
// pools its connections), TLS through Schannel and the Windows certificate store, and a total
// time limit per request that the client keeps itself: every phase gets only what is left of
// it, and the caller gets its failure at the deadline whatever WinHTTP still waits for, when the
// request's handle closes. Redirects are answers, never followed. It never logs a body or a
// header.

#include <chrono>
#include <cstddef>
#include <memory>

#include "system/http.hpp"

namespace skrivo::windows_platform {

class WinHttpClient final : public platform::HttpClient {
 public:
  static constexpr std::chrono::milliseconds kTotalLimit{30'000};

  // Fails only when WinHTTP cannot open a session at all, or take our status callback on it.
  static Result<std::unique_ptr<WinHttpClient>> create(
      std::chrono::milliseconds total_limit = kTotalLimit);
  ~WinHttpClient() override;
  WinHttpClient(const WinHttpClient&) = delete;
  WinHttpClient& operator=(const WinHttpClient&) = delete;

  Result<platform::HttpResponse> send(const platform::HttpRequest& request) override;

  // The requests, of any client, whose WinHTTP request handle has not yet sent its last
  // notification (their state lives until then, past their caller's deadline). Tests check
  // that it comes back to 0.
  static std::size_t live_requests();

 private:
  WinHttpClient(std::shared_ptr<void> session, std::chrono::milliseconds total_limit)
      : session_(std::move(session)), total_limit_(total_limit) {}

  // The HINTERNET; shared with the requests still running after their caller left at the deadline.
  std::shared_ptr<void> session_;
  std::chrono::milliseconds total_limit_;
};

}  // namespace skrivo::windows_platform

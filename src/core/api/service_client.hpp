#pragma once
// Every call to the Skrivo service goes through here, under the one session: the access token
// lives in memory, the refresh token and the user in the credential store.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "account/user.hpp"
#include "api/auth_session.hpp"
#include "api/view_error.hpp"
#include "system/credentials.hpp"
#include "system/http.hpp"
#include "system/system.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace skrivo {

template <class T>
using ServiceResult = Result<T, ViewError>;

// A failed request, with whether the service could be reached at all: no connection, no answer
// in time and a 5xx answer are `unreachable`; any other answer is the service's word.
struct ServiceFailure {
  ViewError error = ViewError::error;
  bool unreachable = false;
};

class ServiceClient {
 public:
  ServiceClient(std::string base_url, platform::HttpClient& http, platform::CredentialStore& store,
                platform::System& system);

  // The signed-in account; reads the credential store on first need, never the network.
  std::optional<User> current_user();

  // A token valid for more than 30 seconds, refreshing it when needed.
  ServiceResult<std::string> access_token();

  // An authorised request with one refresh-and-retry on 401. 204 gives null.
  ServiceResult<Json> request(std::string_view method, std::string_view path,
                              const std::optional<Json>& body, bool idempotent);

  // As `request`, with the caller's Idempotency-Key on the request and its one retry.
  Result<Json, ServiceFailure> request_with_key(std::string_view method, std::string_view path,
                                                const std::optional<Json>& body,
                                                const std::optional<std::string>& key);

  // A fresh Idempotency-Key.
  std::string new_key();

  // Runs after every request the service answered with success, on the thread that made it.
  // Set once, before the first request.
  void on_success(std::function<void()> hook) { on_success_ = std::move(hook); }

  // A POST without Authorization (sign-in and refresh); fails only when no status arrived.
  Result<platform::HttpResponse> post_unauthenticated(std::string_view path, const Json& body);

  // Tells the service the session ends; the outcome is of no interest.
  void post_logout(const std::string& access_token);

  // Adopts a session that a sign-in produced (it has a refresh token and a user).
  void adopt_session(const AuthSession& session);

  // Deletes the stored session and forgets it in memory (the store is not read again). A refresh
  // under way is waited for and thrown away: its session never reaches the store.
  void forget_session();

  // Sign-outs begun so far: each is counted before it waits for a refresh under way, so a test
  // can hold a refresh's answer until a sign-out waits for it.
  std::uint64_t sign_outs_begun() const { return sign_outs_.load(); }

 private:
  enum class Stored { not_loaded, absent, present };
  struct Access {
    std::string token;
    std::chrono::steady_clock::time_point expiry;
  };

  // The helpers below run with mutex_ held.
  const SavedSession* stored_session();
  Result<std::string, ServiceFailure> refresh_session();
  Result<std::string, ServiceFailure> current_access();
  void store_session();
  void set_access(const std::string& token, std::uint64_t expires_in);

  platform::HttpRequest authorised_request(std::string_view method, std::string_view path,
                                           const std::optional<Json>& body,
                                           const std::optional<std::string>& key,
                                           const std::string& token) const;

  const std::string base_url_;
  platform::HttpClient& http_;
  platform::CredentialStore& store_;
  platform::System& system_;

  // The session lock: the only lock held across a request (a refresh).
  std::mutex mutex_;
  Stored stored_state_ = Stored::not_loaded;
  SavedSession saved_;
  // The store refused saved_: tried again by the next call that needs a token.
  bool unsaved_ = false;
  std::optional<Access> access_;
  // Counted by each sign-out before it waits for the session lock, so that a refresh holding
  // the lock as it comes knows its answer belongs to a session that has ended.
  std::atomic<std::uint64_t> sign_outs_{0};
  std::function<void()> on_success_;
};

}  // namespace skrivo

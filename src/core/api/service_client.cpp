#include "api/service_client.hpp"

#include <algorithm>
#include <array>

#include "util/identifiers.hpp"

namespace skrivo {
namespace {

constexpr auto kTokenMargin = std::chrono::seconds(30);
// Expiries beyond this are held as this; the clock could not represent much more.
constexpr std::uint64_t kLongestExpiry = 10ull * 365 * 24 * 3600;

}  // namespace

ServiceClient::ServiceClient(std::string base_url, platform::HttpClient& http,
                             platform::CredentialStore& store, platform::System& system)
    : base_url_(std::move(base_url)), http_(http), store_(store), system_(system) {}

const SavedSession* ServiceClient::stored_session() {
  if (stored_state_ == Stored::not_loaded) {
    std::optional<SavedSession> loaded;
    if (auto text = store_.load()) loaded = parse_saved_session(*text);
    stored_state_ = loaded ? Stored::present : Stored::absent;
    if (loaded) saved_ = std::move(*loaded);
  }
  return stored_state_ == Stored::present ? &saved_ : nullptr;
}

std::optional<User> ServiceClient::current_user() {
  std::lock_guard lock(mutex_);
  const SavedSession* saved = stored_session();
  if (!saved) return std::nullopt;
  return saved->user;
}

void ServiceClient::store_session() {
  unsaved_ = !store_.save(format_saved_session(saved_));
}

void ServiceClient::set_access(const std::string& token, std::uint64_t expires_in) {
  const auto seconds =
      std::chrono::seconds(static_cast<std::int64_t>(std::min(expires_in, kLongestExpiry)));
  access_ = Access{token, system_.monotonic_now() + seconds};
}

ServiceResult<std::string> ServiceClient::access_token() {
  auto token = current_access();
  if (!token) return fail(token.error().error);
  return std::move(*token);
}

Result<std::string, ServiceFailure> ServiceClient::current_access() {
  std::lock_guard lock(mutex_);
  if (!stored_session()) return fail(ServiceFailure{ViewError::signed_out});
  // A refresh token the service has rotated must reach the store, or the next start reads the
  // spent one and is signed out.
  if (unsaved_) store_session();
  // Strictly later than now plus the margin: a token with exactly 30 s left is renewed.
  if (access_ && access_->expiry > system_.monotonic_now() + kTokenMargin) return access_->token;
  return refresh_session();
}

Result<std::string, ServiceFailure> ServiceClient::refresh_session() {
  const SavedSession* saved = stored_session();
  if (!saved) return fail(ServiceFailure{ViewError::signed_out});
  Json body = Json::object();
  body["refreshToken"] = saved->refresh_token;
  const std::uint64_t sign_outs = sign_outs_.load();
  auto answer = post_unauthenticated("/auth/refresh", body);
  // Signed out while the service answered: the new session is of an account that has left.
  if (sign_outs_.load() != sign_outs) return fail(ServiceFailure{ViewError::signed_out});
  if (!answer) return fail(ServiceFailure{ViewError::offline, true});
  if (answer->status == 401 || answer->status == 403) {
    store_.clear();
    stored_state_ = Stored::absent;
    unsaved_ = false;
    access_.reset();
    return fail(ServiceFailure{ViewError::signed_out});
  }
  // A service that is down answers its refresh with a 5xx too: unreachable, as for any request.
  if (answer->status < 200 || answer->status > 299 || !answer->body_complete) {
    return fail(ServiceFailure{ViewError::error, answer->status >= 500});
  }
  auto session = parse_auth_session(answer->body);
  if (!session) return fail(ServiceFailure{ViewError::error});

  SavedSession next{session->refresh_token.value_or(saved->refresh_token),
                    session->user.value_or(saved->user)};
  saved_ = std::move(next);
  stored_state_ = Stored::present;
  store_session();
  set_access(session->access_token, session->expires_in);
  return session->access_token;
}

platform::HttpRequest ServiceClient::authorised_request(std::string_view method,
                                                        std::string_view path,
                                                        const std::optional<Json>& body,
                                                        const std::optional<std::string>& key,
                                                        const std::string& token) const {
  platform::HttpRequest request;
  request.method = std::string(method);
  request.url = base_url_ + std::string(path);
  request.headers.emplace_back("Authorization", "Bearer " + token);
  if (body) {
    request.headers.emplace_back("Content-Type", "application/json");
    request.body = body->dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  if (key) request.headers.emplace_back("Idempotency-Key", *key);
  return request;
}

std::string ServiceClient::new_key() {
  std::array<std::uint8_t, 16> bytes{};
  system_.random_bytes(bytes);
  return uuid_v4_from_bytes(bytes);
}

ServiceResult<Json> ServiceClient::request(std::string_view method, std::string_view path,
                                           const std::optional<Json>& body, bool idempotent) {
  auto answer =
      request_with_key(method, path, body, idempotent ? std::optional(new_key()) : std::nullopt);
  if (!answer) return fail(answer.error().error);
  return std::move(*answer);
}

Result<Json, ServiceFailure> ServiceClient::request_with_key(
    std::string_view method, std::string_view path, const std::optional<Json>& body,
    const std::optional<std::string>& key) {
  const auto failed = [](ViewError error, bool unreachable = false) {
    return fail(ServiceFailure{error, unreachable || error == ViewError::offline});
  };
  auto token = current_access();
  if (!token) return fail(token.error());

  std::string current = *token;
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto answer = http_.send(authorised_request(method, path, body, key, current));
    if (!answer) return failed(ViewError::offline);
    const int status = answer->status;

    if (status == 401 && attempt == 0) {
      std::lock_guard lock(mutex_);
      // Another call may have refreshed meanwhile: then its token serves, and one refresh
      // covers every call that was refused together.
      if (access_ && access_->token != current) {
        current = access_->token;
      } else {
        auto renewed = refresh_session();
        if (!renewed) return fail(renewed.error());
        current = *renewed;
      }
      continue;
    }
    if (status >= 200 && status <= 299) {
      Json value = nullptr;
      if (status != 204) {
        if (!answer->body_complete) return failed(ViewError::error);
        value = Json::parse(answer->body, nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return failed(ViewError::error);
      }
      if (on_success_) on_success_();
      return value;
    }
    const auto code = answer->body_complete ? service_error_code(answer->body) : std::nullopt;
    return failed(map_failed_answer(status, code), status >= 500);
  }
  return failed(ViewError::signed_out);  // not reached: attempt 1 always returns
}

Result<platform::HttpResponse> ServiceClient::post_unauthenticated(std::string_view path,
                                                                   const Json& body) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = base_url_ + std::string(path);
  request.headers.emplace_back("Content-Type", "application/json");
  request.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return http_.send(request);
}

void ServiceClient::post_logout(const std::string& access_token) {
  platform::HttpRequest request;
  request.method = "POST";
  request.url = base_url_ + "/auth/logout";
  request.headers.emplace_back("Authorization", "Bearer " + access_token);
  (void)http_.send(request);
}

void ServiceClient::adopt_session(const AuthSession& session) {
  std::lock_guard lock(mutex_);
  saved_ = SavedSession{session.refresh_token.value_or(""), session.user.value_or(User{})};
  stored_state_ = Stored::present;
  store_session();
  set_access(session.access_token, session.expires_in);
}

void ServiceClient::forget_session() {
  ++sign_outs_;
  std::lock_guard lock(mutex_);
  // Under the lock: a refresh that was under way has finished and stored nothing after this.
  store_.clear();
  stored_state_ = Stored::absent;
  unsaved_ = false;
  access_.reset();
}

}  // namespace skrivo

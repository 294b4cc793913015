#include "api/auth_session.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace skrivo {
namespace {

using json = nlohmann::json;

// True when some object in the text repeats a key.
class RepeatedKeyWatch {
 public:
  bool on_event(json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        frames_.emplace_back();
        break;
      case json::parse_event_t::object_end:
        frames_.pop_back();
        break;
      case json::parse_event_t::key:
        if (!frames_.back().insert(parsed.get<std::string>()).second) repeated_ = true;
        break;
      default:
        break;
    }
    return true;
  }
  bool repeated() const { return repeated_; }

 private:
  std::vector<std::set<std::string>> frames_;
  bool repeated_ = false;
};

}  // namespace

std::optional<AuthSession> parse_auth_session(std::string_view body) {
  RepeatedKeyWatch watch;
  json value = json::parse(
      body,
      [&watch](int, json::parse_event_t event, json& parsed) {
        return watch.on_event(event, parsed);
      },
      /*allow_exceptions=*/false);
  if (value.is_discarded() || !value.is_object() || watch.repeated()) return std::nullopt;

  AuthSession session;
  auto token = value.find("accessToken");
  auto expires = value.find("expiresIn");
  if (token == value.end() || !token->is_string()) return std::nullopt;
  if (expires == value.end() || !expires->is_number_unsigned()) return std::nullopt;
  session.access_token = token->get<std::string>();
  session.expires_in = expires->get<std::uint64_t>();

  if (auto refresh = value.find("refreshToken"); refresh != value.end() && !refresh->is_null()) {
    if (!refresh->is_string()) return std::nullopt;
    session.refresh_token = refresh->get<std::string>();
  }
  if (auto user = value.find("user"); user != value.end() && !user->is_null()) {
    session.user = user_from_json(*user);
    if (!session.user) return std::nullopt;
  }
  return session;
}

}  // namespace skrivo

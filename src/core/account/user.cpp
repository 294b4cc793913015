#include "account/user.hpp"

namespace skrivo {

std::optional<User> user_from_json(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> std::optional<std::string> {
    auto it = value.find(key);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
  };
  auto id = text("id");
  auto email = text("email");
  auto display_name = text("displayName");
  if (!id || !email || !display_name) return std::nullopt;
  return User{std::move(*id), std::move(*email), std::move(*display_name)};
}

nlohmann::ordered_json user_to_json(const User& user) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["id"] = user.id;
  out["email"] = user.email;
  out["displayName"] = user.display_name;
  return out;
}

std::string format_saved_session(const SavedSession& saved) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["refreshToken"] = saved.refresh_token;
  out["user"] = user_to_json(saved.user);
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::optional<SavedSession> parse_saved_session(std::string_view text) {
  nlohmann::json value = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!value.is_object()) return std::nullopt;
  auto token = value.find("refreshToken");
  auto user = value.find("user");
  if (token == value.end() || !token->is_string() || user == value.end()) return std::nullopt;
  auto parsed_user = user_from_json(*user);
  if (!parsed_user) return std::nullopt;
  return SavedSession{token->get<std::string>(), std::move(*parsed_user)};
}

}  // namespace skrivo

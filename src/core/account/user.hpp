#pragma once
// The signed-in account and the session record kept in the credential store.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace skrivo {

struct User {
  std::string id;
  std::string email;
  std::string display_name;
  friend bool operator==(const User&, const User&) = default;
};

// The record in the credential store: {"refreshToken":…,"user":{"id":…,"email":…,"displayName":…}}.
struct SavedSession {
  std::string refresh_token;
  User user;
  friend bool operator==(const SavedSession&, const SavedSession&) = default;
};

// A user object with its three required strings; unknown members are ignored.
std::optional<User> user_from_json(const nlohmann::json& value);
nlohmann::ordered_json user_to_json(const User& user);

// Compact JSON, keys in the order above.
std::string format_saved_session(const SavedSession& saved);
// Nothing unless the text is a JSON object with a string refreshToken and a complete user.
std::optional<SavedSession> parse_saved_session(std::string_view text);

}  // namespace skrivo

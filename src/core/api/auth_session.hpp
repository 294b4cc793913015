#pragma once
// The service's answer to a sign-in or a refresh.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account/user.hpp"

namespace skrivo {

struct AuthSession {
  std::string access_token;
  std::uint64_t expires_in = 0;  // seconds
  std::optional<std::string> refresh_token;
  std::optional<User> user;
};

// Strict: a member given twice, a missing access token or expiry, or a wrong type make the
// answer unreadable. Unknown members are ignored; refreshToken and user may be absent or null.
std::optional<AuthSession> parse_auth_session(std::string_view body);

}  // namespace skrivo

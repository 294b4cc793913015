#pragma once
// Where the browser goes to sign in, and where it is sent back to.

#include <cstdint>
#include <string>
#include <string_view>

namespace skrivo::auth {

// "http://127.0.0.1:<port>/callback".
std::string callback_redirect_uri(std::uint16_t port);

// The web app's connect page: `app_origin` (scheme and authority; any path, query or fragment
// it carries is dropped) with the path "/connect-desktop" and the query redirect_uri, state,
// code_challenge and code_challenge_method=S256, in that order, each value form-encoded.
std::string sign_in_url(std::string_view app_origin, std::string_view redirect_uri,
                        std::string_view state, std::string_view challenge);

}  // namespace skrivo::auth

#include "auth/sign_in_url.hpp"

#include "auth/form_encoding.hpp"

namespace skrivo::auth {
namespace {

// Scheme and authority only: "https://app.example.com/" and "https://app.example.com/x?y"
// both give "https://app.example.com".
std::string_view origin_of(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  const std::size_t authority_start = scheme_end == std::string_view::npos ? 0 : scheme_end + 3;
  const std::size_t authority_end = url.find_first_of("/?#", authority_start);
  return url.substr(0, authority_end);
}

}  // namespace

std::string callback_redirect_uri(std::uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

std::string sign_in_url(std::string_view app_origin, std::string_view redirect_uri,
                        std::string_view state, std::string_view challenge) {
  std::string url(origin_of(app_origin));
  url += "/connect-desktop?redirect_uri=";
  url += form_urlencode(redirect_uri);
  url += "&state=";
  url += form_urlencode(state);
  url += "&code_challenge=";
  url += form_urlencode(challenge);
  url += "&code_challenge_method=S256";
  return url;
}

}  // namespace skrivo::auth

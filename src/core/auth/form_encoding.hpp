#pragma once
// The application/x-www-form-urlencoded rules, both ways: for the query of the sign-in URL and
// for the query the browser brings back to the loopback callback.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skrivo::auth {

// Space becomes '+', ASCII letters and digits and "*-._" stay, every other byte becomes %XX
// with uppercase hex digits.
std::string form_urlencode(std::string_view value);

// Splits on '&' (empty pieces are skipped), names and values at the first '=', turns '+' into
// space and decodes %XX escapes (a '%' without two hex digits stays as it is). Decoded bytes
// that are not UTF-8 get U+FFFD in place of each bad sequence, as a browser's decoder does.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view query);

}  // namespace skrivo::auth

#pragma once
// The exact answers the loopback callback sends to the browser.

#include <string>
#include <string_view>

namespace skrivo::auth {

enum class CallbackPage {
  connected,          // 200, "Skrivo is connected"
  nothing_connected,  // 200, the user declined in the browser
  wrong_link,         // 400, a callback that is not for this attempt
  not_found,          // 404 with an empty body
};

// Status line, the six header lines, an empty line and the body, every line ending in CR LF.
std::string callback_response(CallbackPage page);

// The HTML body alone (empty for not_found).
std::string callback_page_body(CallbackPage page);

}  // namespace skrivo::auth

#pragma once
// The messages between the Windows shell and a page in WebView2: the page posts its calls with
// chrome.webview.postMessage; the shell posts back answers and events as JSON, which the
// bridge's post function hands to window.__SKRIVO_ANSWER__ and window.__SKRIVO_EMIT__.

#include <string>
#include <string_view>

namespace skrivo {

// The bridge's post function for WebView2 (an expression, evaluated once per page).
extern const std::string_view kWebViewPostFunction;

// The answer to the call `request` (the page's message as JSON text): its id echoed back, and
// the result (JSON text) when `ok`, else the failure's text. A request without a usable id gets
// a null id, which no call waits for.
std::string answer_message(std::string_view request, bool ok, const std::string& value);

// An event to a page's listeners, with the answers that come with it (a JSON object text; anything
// else is none).
std::string event_message(std::string_view event, std::string_view early_answers);

}  // namespace skrivo

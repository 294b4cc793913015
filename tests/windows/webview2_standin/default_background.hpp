// The colour a view starts with: WEBVIEW2_DEFAULT_BACKGROUND_COLOR when it names one, which the
// runtime takes before the view's first paint, and white otherwise.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <WebView2.h>

#include <optional>
#include <string_view>

namespace skrivo::webview2_standin {

// The variable's value: hex digits, "0x" in front or not, alpha first ("FFFBFAF7"); fewer than
// eight digits have a 00 alpha in front. Only opaque and fully transparent colours are taken, as
// put_DefaultBackgroundColor takes only those; anything else is no colour.
std::optional<COREWEBVIEW2_COLOR> parse_default_background(std::wstring_view text);

// From the process's environment, white when it holds none.
COREWEBVIEW2_COLOR initial_background();

}  // namespace skrivo::webview2_standin

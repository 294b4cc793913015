#pragma once
// The pages in WebView2: one environment, one controller per window.

#include <string>

#include "page_views.hpp"

namespace skrivo::windows_platform {

// The engine's version when a WebView2 runtime is installed; nothing otherwise.
std::optional<std::string> installed_webview2_runtime();

// Page views on WebView2, with the user data under LocalAppData\app.skrivo.desktop\WebView2.
PageViewsMaker webview2_page_views();

}  // namespace skrivo::windows_platform

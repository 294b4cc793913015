#pragma once
// The pages inside the Win32 windows: WebView2 in the program, a fake in the tests. The engine
// answers the pages' requests itself, from the page set.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "pages/page_answer.hpp"
#include "platform/page_views.hpp"
#include "system/http.hpp"

namespace skrivo::windows_platform {

using platform::PageAnswer;
using PageViews = platform::PageViews<HWND>;

// What the page views are given: the hooks every page engine gets, and the page set the
// requests are answered from.
struct PageViewsHooks : platform::PageHooks {
  pages::PageLookup find_page;
  std::string policy;  // the pages' security policy
  // Whether the pages may open the engine's developer tools (development builds only).
  bool dev_tools = false;
  // Vite's development server through this client instead of `find_page` (development builds
  // asked for it; `policy` is then the server's, see desktop/dev_pages.hpp).
  std::shared_ptr<platform::HttpClient> page_server;
  // The token each of the server's answers must carry.
  std::string page_server_token{};
};

// Makes the page views once the windows' message loop runs; a failure is the text to tell.
using PageViewsMaker = std::function<Result<std::unique_ptr<PageViews>>(PageViewsHooks hooks)>;

}  // namespace skrivo::windows_platform

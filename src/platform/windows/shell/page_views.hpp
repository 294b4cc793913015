#pragma once
// The pages inside the three windows, behind one seam: WebView2 in the program, a fake in the
// tests (WebView2 does not run under Wine). Nothing here names an engine type.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/window_label.hpp"
#include "pages/page_answer.hpp"
#include "platform/desktop_hooks.hpp"
#include "util/result.hpp"

namespace skrivo::windows_platform {

using platform::PageAnswer;

// What the page views are given: the hooks every page engine gets, and the page set the
// requests are answered from.
struct PageViewsHooks : platform::PageHooks {
  pages::PageLookup find_page;
  std::string policy;  // the pages' security policy
  // Whether the pages may open the engine's developer tools (development builds only).
  bool dev_tools = false;
};

class PageViews {
 public:
  virtual ~PageViews() = default;
  // Puts a view into `window` (filling its client area) and loads the window's page.
  virtual Status attach(WindowLabel label, HWND window) = 0;
  // The window's client area changed size.
  virtual void resized(WindowLabel label, HWND window) = 0;
  // The window was shown or hidden (a hidden view stops drawing).
  virtual void visibility(WindowLabel label, bool visible) = 0;
  // The window took the keyboard focus: the page gets it.
  virtual void focused(WindowLabel label) = 0;
  // Runs an event's listeners in a window's page, which has loaded, with the answers that come
  // with it (a JSON object text, or empty).
  virtual void deliver_event(WindowLabel label, std::string_view event, std::string_view early_answers) = 0;
};

// Makes the page views once the windows' message loop runs; a failure is the text to tell.
using PageViewsMaker = std::function<Result<std::unique_ptr<PageViews>>(PageViewsHooks hooks)>;

}  // namespace skrivo::windows_platform

// One view's navigations, by the ids the harness gives them. The runtime's ids are real: never 0,
// a new navigation's above every earlier one, a redirect keeping its navigation's. A navigation
// completes once; one the host cancelled completes as OPERATION_CANCELED (the references of
// NavigationStarting's Cancel and NavigationCompleted's WebErrorStatus).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <WebView2.h>

#include <map>
#include <optional>

namespace skrivo::webview2_standin {

enum class NavigationStart { fresh, redirect, not_a_navigation_id };

class NavigationBook {
 public:
  // A navigationStarting: a new navigation, the redirect of one still running, or an id that
  // cannot be a navigation's (0, or not above the last new one without running).
  NavigationStart starting(UINT64 id);
  void cancelled(UINT64 id);
  // A navigationCompleted: the WebErrorStatus to report; none for an id that is not running.
  std::optional<COREWEBVIEW2_WEB_ERROR_STATUS> completed(UINT64 id, bool success);

 private:
  UINT64 last_ = 0;
  std::map<UINT64, bool> running_;  // id → cancelled by the host
};

}  // namespace skrivo::webview2_standin

#pragma once
// What a platform's windows and pages tell the desktop's rules. Every hook runs on the main
// thread.

#include <functional>
#include <string>

#include "app/window_label.hpp"

namespace skrivo::platform {

// Answers one page call, on the main thread and at most once: the result as JSON text when `ok`,
// the failure's text otherwise.
using PageAnswer = std::function<void(bool ok, const std::string& value)>;

struct WindowEvents {
  std::function<void(WindowLabel)> focus_lost;
  // The window manager or the user asked to close the window (Alt+F4, the title bar).
  std::function<void(WindowLabel)> close_requested;
};

// What the page engine is given: the bridge script every page gets first, and where it tells
// what the pages do.
struct PageHooks {
  std::string bridge_script;
  // One page call as it arrived: the window it came from and the message as JSON text.
  std::function<void(WindowLabel, const std::string& message, PageAnswer answer)> message;
  // A page has loaded, or starts loading again (a reload, a web process that died).
  std::function<void(WindowLabel)> loaded;
  std::function<void(WindowLabel)> reset;
};

}  // namespace skrivo::platform

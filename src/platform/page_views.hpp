#pragma once
// The pages inside the three windows, behind one seam for every web engine: each platform names
// its own window type and adds how its engine is made. Nothing here names an engine type.

#include <string>
#include <string_view>

#include "app/window_label.hpp"
#include "system/desktop_hooks.hpp"
#include "util/result.hpp"

namespace skrivo::platform {

template <class NativeWindow>
class PageViews {
 public:
  virtual ~PageViews() = default;
  // Puts a web view into `window`, filling it, and loads the window's page.
  virtual Status attach(WindowLabel label, NativeWindow window) = 0;
  // Runs an event's listeners in a window's page, which has loaded, with the answers that come
  // with it (a JSON object text, or empty).
  virtual void deliver_event(WindowLabel label, std::string_view event,
                             std::string_view early_answers) = 0;

  // What an engine that does not follow its window by itself is told of it.
  // The window's client area changed size.
  virtual void resized(WindowLabel /*label*/, NativeWindow /*window*/) {}
  // The window was shown or hidden (a hidden view stops drawing).
  virtual void visibility(WindowLabel /*label*/, bool /*visible*/) {}
  // The window took the keyboard focus: the page gets it.
  virtual void focused(WindowLabel /*label*/) {}
  // The window moved on the screen (the engine places its pop-ups, IME and accessibility by it).
  virtual void moved(WindowLabel /*label*/) {}

  // Runs `body` as the body of an async function in the window's page, as the page's own script
  // would, and answers with what it returns (awaited) as JSON text. For tests of what a page
  // can and cannot do; nothing a page sends reaches it. An engine without it says so.
  virtual void run_script(WindowLabel /*label*/, const std::string& /*body*/, PageAnswer done) {
    done(false, "this page engine runs no test scripts");
  }
};

}  // namespace skrivo::platform

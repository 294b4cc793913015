#pragma once
// The windows as each system gives them: only what truly differs between platforms. The rules
// of where the card and the panel open, when they show and hide, and which events a page gets
// live in the core's desktop controller on top of this.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "app/geometry.hpp"
#include "app/window_label.hpp"
#include "placement/monitor.hpp"
#include "placement/placement.hpp"
#include "util/result.hpp"

namespace skrivo::platform {

// What lets a window take the focus from the application in front: the X server time of the
// key press on X11; on Windows the hotkey message itself grants it. Zero: the current time.
struct ActivationToken {
  std::uint32_t value = 0;
};

// How a window looks and behaves, given when it is made.
struct WindowLook {
  const char* title = "Skrivo";
  double width = 0;      // logical pixels
  double height = 0;     // logical pixels
  bool framed = false;   // a standard window with a title bar, centred, resizable
  double min_width = 0;  // framed windows only
  double min_height = 0;
  bool on_all_desktops = false;  // unframed windows are always on top and off the taskbar
};

using TimerId = std::uint64_t;

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Runs `work` on the main (window) thread, in the order posted; safe from any thread.
  virtual void post(std::function<void()> work) = 0;

  // Main thread only from here on.
  // Runs `fire` once after `delay`, unless cancelled first.
  virtual TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
  virtual void cancel_timer(TimerId timer) = 0;

  // Makes the window, hidden. Its page loads once the pages start (at once if they have).
  virtual Status create_window(WindowLabel label, const WindowLook& look) = 0;
  // Starts the web engine and loads the page of every window made so far.
  virtual Status start_pages() = 0;

  virtual void show(WindowLabel label) = 0;
  // Maps the window so that its page draws as for a shown window, while nothing of it can be
  // seen or clicked, and without taking the focus; show() then brings it into view at once,
  // already drawn. While unseen the window counts as not visible.
  virtual void show_unseen(WindowLabel label) = 0;
  // Whether a window left mapped unseen keeps out of the way for as long as it waits: no focus,
  // no click, no taskbar entry, and it comes out where it was placed. The card then waits so
  // between presses.
  virtual bool waits_unseen() const = 0;
  virtual void hide(WindowLabel label) = 0;
  // Brings a minimised window back.
  virtual void restore(WindowLabel label) = 0;
  // Raises the window and gives it the keyboard focus.
  virtual void focus(WindowLabel label, ActivationToken token) = 0;
  virtual bool is_visible(WindowLabel label) = 0;

  // The content rectangle in physical pixels; while the window is hidden, the one last set.
  // Nothing when the window does not exist or was never placed.
  virtual std::optional<Rect> content_rect(WindowLabel label) = 0;
  // Places the window so that its content area, not its frame, covers `rect`.
  virtual Status set_content_rect(WindowLabel label, const Rect& rect) = 0;
  // Resizes the content area where the window is, in logical pixels.
  virtual Status set_content_size(WindowLabel label, const LogicalSize& size) = 0;
  // Lets the user move the window from a press at this screen point (physical pixels).
  virtual void begin_move(WindowLabel label, double x, double y) = 0;

  // In physical pixels.
  virtual std::optional<Point> pointer() = 0;
  virtual std::vector<Monitor> monitors() = 0;

  // Runs a named event's listeners in the window's page, which has loaded. `early_answers` (a
  // JSON object text, or empty) answers the commands those listeners call, by name, at once.
  virtual void deliver_event(WindowLabel label, std::string_view event,
                             std::string_view early_answers) = 0;

  // Ends the event loop with this exit code.
  virtual void quit(int exit_code) = 0;
};

}  // namespace skrivo::platform

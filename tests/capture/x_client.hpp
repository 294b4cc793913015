#pragma once
// A test's own X client: windows, properties and keys sent through XTest.

#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xcb_util.hpp"

namespace skrivo::testing {

namespace x11 = skrivo::platform::x11;

class XClient {
 public:
  XClient() : display_(x11::open_display("")), keymap_(display_.connection.get()) {}

  xcb_connection_t* c() const { return display_.connection.get(); }
  xcb_window_t root() const { return display_.root; }
  xcb_atom_t atom(std::string_view name) const { return x11::intern(c(), name); }

  xcb_window_t create_window(std::uint32_t events = 0) {
    const xcb_window_t window = xcb_generate_id(c());
    const std::uint32_t values[] = {events};
    xcb_create_window(c(), XCB_COPY_FROM_PARENT, window, root(), 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                      values);
    xcb_map_window(c(), window);
    sync();
    return window;
  }

  void set_u32(xcb_window_t window, std::string_view property, xcb_atom_t type,
               std::uint32_t value) {
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, atom(property), type, 32, 1, &value);
    sync();
  }

  void set_pid(xcb_window_t window, std::uint32_t pid) {
    set_u32(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, pid);
  }

  // WM_CLASS: the instance and the class, each ended by a NUL.
  void set_class(xcb_window_t window, std::string_view instance, std::string_view name) {
    std::string value = std::string(instance) + '\0' + std::string(name) + '\0';
    xcb_change_property(c(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(value.size()), value.data());
    sync();
  }

  // Plays the window manager: names the window in front and gives it the keyboard.
  void activate(xcb_window_t window) {
    set_u32(root(), "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW, window);
    xcb_set_input_focus(c(), XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    sync();
  }

  xcb_keycode_t keycode(std::uint32_t keysym) const { return keymap_.keycode(keysym); }

  void key(std::uint32_t keysym, bool down) {
    xcb_test_fake_input(c(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode(keysym),
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    sync();
  }

  // Presses the keys in order and releases them in reverse.
  void chord(std::vector<std::uint32_t> keysyms) {
    for (std::uint32_t keysym : keysyms) key(keysym, true);
    for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it) key(*it, false);
  }

  // The server's clock, read from the time it stamps on a change of owner of a selection of this
  // client's own.
  xcb_timestamp_t server_time() {
    const xcb_atom_t probe = atom("SKRIVO_TEST_CLOCK");
    if (clock_window_ == XCB_NONE) {
      const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c(), &xcb_xfixes_id);
      if (fixes == nullptr || fixes->present == 0) return XCB_CURRENT_TIME;
      clock_event_ = static_cast<std::uint8_t>(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);
      std::free(xcb_xfixes_query_version_reply(c(), xcb_xfixes_query_version(c(), 5, 0), nullptr));
      clock_window_ = xcb_generate_id(c());
      xcb_create_window(c(), XCB_COPY_FROM_PARENT, clock_window_, root(), 0, 0, 1, 1, 0,
                        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
      xcb_xfixes_select_selection_input(c(), clock_window_, probe,
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
    }
    xcb_set_selection_owner(c(), clock_window_, probe, XCB_CURRENT_TIME);
    xcb_flush(c());
    while (xcb_generic_event_t* event = xcb_wait_for_event(c())) {
      std::optional<xcb_timestamp_t> time;
      if ((event->response_type & 0x7f) == clock_event_) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == probe && notify->owner == clock_window_)
          time = notify->selection_timestamp;
      }
      std::free(event);
      if (time) return *time;
    }
    return XCB_CURRENT_TIME;
  }

  // Returns once the server's clock reads later than when this was called, so that whatever this
  // client does next is stamped after everything the server did before.
  void wait_for_the_clock_to_move() {
    const xcb_timestamp_t now = server_time();
    if (now == XCB_CURRENT_TIME) return;  // no clock to read: the test fails on what follows
    while (server_time() == now) {
    }
  }

  void sync() { std::free(xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr)); }

 private:
  x11::Display display_;
  x11::Keymap keymap_;
  xcb_window_t clock_window_ = XCB_NONE;
  std::uint8_t clock_event_ = 0;
};

}  // namespace skrivo::testing

#pragma once
// A stand-in application for the selection tests: one window with a process id, which can own
// PRIMARY and answers Ctrl+C by taking CLIPBOARD with a text of its own.

#include <poll.h>

#include <X11/keysym.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "x_client.hpp"

namespace skrivo::testing {

class TestApp {
 public:
  explicit TestApp(std::uint32_t pid) {
    window_ = client_.create_window(XCB_EVENT_MASK_KEY_PRESS);
    client_.set_pid(window_, pid);
    utf8_ = client_.atom("UTF8_STRING");
    targets_ = client_.atom("TARGETS");
    clipboard_ = client_.atom("CLIPBOARD");
    letter_c_ = client_.keycode(XK_c);
    thread_ = std::thread([this] { run(); });
  }
  ~TestApp() {
    stop_ = true;
    thread_.join();
  }

  xcb_window_t window() const { return window_; }
  XClient& client() { return client_; }

  void own_primary(const std::string& text) { own(XCB_ATOM_PRIMARY, text); }
  void own_clipboard(const std::string& text) { own(clipboard_, text); }
  // Runs once, on the application's own thread, when it is first asked for what its Ctrl+C put
  // on the clipboard: between the copy and the answer to whoever reads it.
  void when_asked_for_copy(std::function<void()> run) {
    std::lock_guard<std::mutex> guard(lock_);
    asked_for_copy_ = std::move(run);
  }
  // What Ctrl+C in this window copies; empty: Ctrl+C does nothing.
  void copies(const std::string& text) {
    std::lock_guard<std::mutex> guard(lock_);
    copy_text_ = text;
  }
  int copies_seen() const { return copies_seen_; }
  // Each request for a selection is answered this much later, like a busy application.
  void answers_after(std::chrono::milliseconds delay) { answer_delay_ = delay; }

 private:
  void own(xcb_atom_t selection, const std::string& text) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      texts_[selection] = text;
    }
    xcb_set_selection_owner(client_.c(), window_, selection, XCB_CURRENT_TIME);
    client_.sync();
  }

  void run() {
    xcb_connection_t* c = client_.c();
    while (!stop_) {
      pollfd entry{xcb_get_file_descriptor(c), POLLIN, 0};
      ::poll(&entry, 1, 10);
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handle(event);
        std::free(event);
      }
    }
  }

  void handle(const xcb_generic_event_t* event) {
    xcb_connection_t* c = client_.c();
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
      const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
      std::string text;
      {
        std::lock_guard<std::mutex> guard(lock_);
        text = copy_text_;
      }
      if (key->detail == letter_c_ && (key->state & XCB_MOD_MASK_CONTROL) != 0) {
        ++copies_seen_;
        if (!text.empty()) {
          {
            std::lock_guard<std::mutex> guard(lock_);
            texts_[clipboard_] = text;
            copied_ = true;
          }
          xcb_set_selection_owner(c, window_, clipboard_, XCB_CURRENT_TIME);
          xcb_flush(c);
        }
      }
    } else if (type == XCB_SELECTION_REQUEST) {
      const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
      std::function<void()> meanwhile;
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (request->selection == clipboard_ && copied_) std::swap(meanwhile, asked_for_copy_);
      }
      if (meanwhile) meanwhile();
      std::this_thread::sleep_for(answer_delay_.load());
      std::string text;
      bool known = false;
      {
        std::lock_guard<std::mutex> guard(lock_);
        const auto it = texts_.find(request->selection);
        if (it != texts_.end()) {
          text = it->second;
          known = true;
        }
      }
      bool given = false;
      if (known && request->target == utf8_) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property, utf8_,
                            8, static_cast<std::uint32_t>(text.size()), text.data());
        given = true;
      } else if (known && request->target == targets_) {
        const xcb_atom_t list[] = {targets_, utf8_};
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                            XCB_ATOM_ATOM, 32, 2, list);
        given = true;
      }
      xcb_selection_notify_event_t notify{};
      notify.response_type = XCB_SELECTION_NOTIFY;
      notify.time = request->time;
      notify.requestor = request->requestor;
      notify.selection = request->selection;
      notify.target = request->target;
      notify.property = given ? request->property : XCB_NONE;
      xcb_send_event(c, 0, request->requestor, 0, reinterpret_cast<const char*>(&notify));
      xcb_flush(c);
    }
  }

  XClient client_;
  xcb_window_t window_ = XCB_NONE;
  xcb_atom_t utf8_ = XCB_NONE, targets_ = XCB_NONE, clipboard_ = XCB_NONE;
  xcb_keycode_t letter_c_ = 0;
  std::mutex lock_;
  std::map<xcb_atom_t, std::string> texts_;
  std::string copy_text_;
  bool copied_ = false;
  std::function<void()> asked_for_copy_;
  std::atomic<int> copies_seen_{0};
  std::atomic<std::chrono::milliseconds> answer_delay_{std::chrono::milliseconds(0)};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace skrivo::testing

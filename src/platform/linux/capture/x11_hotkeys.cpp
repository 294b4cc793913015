#include "x11_hotkeys.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
// xkb.h names a field "explicit", which C++ reserves.
#define explicit xkb_explicit
#include <xcb/xkb.h>
#undef explicit

#include <X11/keysym.h>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

#include "capture/accelerator.hpp"
#include "xcb_util.hpp"

namespace skrivo::platform {
namespace {

constexpr std::uint8_t kBadAccess = 10;

struct Combination {
  xcb_keycode_t keycode = 0;
  std::uint16_t modifiers = 0;
  auto operator<=>(const Combination&) const = default;
};

}  // namespace

struct X11Hotkeys::Impl {
  PressHandler on_press;
  x11::Display display;
  std::uint16_t num_lock = XCB_MOD_MASK_2;
  std::uint16_t super = XCB_MOD_MASK_4;
  std::uint16_t alt = XCB_MOD_MASK_1;
  std::unique_ptr<x11::Keymap> keymap;

  std::array<int, 2> wake{-1, -1};
  std::thread thread;

  std::mutex lock;  // guards requests and stopping
  std::deque<std::function<void()>> requests;
  bool stopping = false;

  // Owned by the thread.
  std::set<Combination> grabbed;
  std::set<xcb_keycode_t> held;
  // The server reports a held key's repeats as presses alone.
  bool detectable_repeat = false;

  std::array<std::uint16_t, 4> lock_variants() const {
    return {0, XCB_MOD_MASK_LOCK, num_lock,
            static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | num_lock)};
  }

  // Runs the work on the thread and waits for its answer.
  Status call(std::function<Status()> work) {
    auto task = std::make_shared<std::packaged_task<Status()>>(std::move(work));
    std::future<Status> answer = task->get_future();
    {
      std::lock_guard<std::mutex> guard(lock);
      if (stopping) return fail("the shortcut service has stopped");
      requests.emplace_back([task] { (*task)(); });
    }
    const char byte = 1;
    while (::write(wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    return answer.get();
  }

  Result<Combination> combination(std::string_view text) const {
    const std::optional<Accelerator> accelerator = parse_accelerator(text);
    if (!accelerator) return fail("not a shortcut: " + std::string(text));
    const std::uint32_t keysym = x11::keysym_for_key(accelerator->key);
    const xcb_keycode_t keycode = keysym == 0 ? 0 : keymap->keycode(keysym);
    if (keycode == 0) return fail("no key for " + accelerator->key + " on this keyboard");
    Combination out;
    out.keycode = keycode;
    if (accelerator->control) out.modifiers |= XCB_MOD_MASK_CONTROL;
    if (accelerator->shift) out.modifiers |= XCB_MOD_MASK_SHIFT;
    if (accelerator->alt) out.modifiers |= alt;
    if (accelerator->super) out.modifiers |= super;
    return out;
  }

  void ungrab(const Combination& combo, std::size_t variants) {
    xcb_connection_t* c = display.connection.get();
    const auto locks = lock_variants();
    for (std::size_t i = 0; i < variants; ++i) {
      xcb_ungrab_key(c, combo.keycode, display.root,
                     static_cast<std::uint16_t>(combo.modifiers | locks[i]));
    }
    xcb_flush(c);
  }

  Status grab(std::string_view text) {
    Result<Combination> combo = combination(text);
    if (!combo) return fail(combo.error());
    if (grabbed.count(*combo) != 0) return {};
    xcb_connection_t* c = display.connection.get();
    const auto locks = lock_variants();
    std::array<xcb_void_cookie_t, 4> cookies{};
    for (std::size_t i = 0; i < locks.size(); ++i) {
      cookies[i] = xcb_grab_key_checked(c, 0, display.root,
                                        static_cast<std::uint16_t>(combo->modifiers | locks[i]),
                                        combo->keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool taken = false;
    std::optional<std::uint8_t> other_error;
    for (const xcb_void_cookie_t& cookie : cookies) {
      if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
        if (error->error_code == kBadAccess) {
          taken = true;
        } else {
          other_error = error->error_code;
        }
        std::free(error);
      }
    }
    if (taken || other_error) {
      // Another client's grab is never ours to release: ungrabbing a combination this client
      // does not hold does nothing on the server.
      ungrab(*combo, locks.size());
      if (taken) return fail("taken");
      return fail("the X server refused the shortcut (error " + std::to_string(*other_error) + ")");
    }
    grabbed.insert(*combo);
    return {};
  }

  Status release(std::string_view text) {
    Result<Combination> combo = combination(text);
    if (!combo) return fail(combo.error());
    if (grabbed.erase(*combo) == 0) return {};
    ungrab(*combo, lock_variants().size());
    return {};
  }

  bool matches(xcb_keycode_t keycode, std::uint16_t state) const {
    const auto relevant =
        static_cast<std::uint16_t>(state & ~(XCB_MOD_MASK_LOCK | num_lock) & 0xff);
    return grabbed.count(Combination{keycode, relevant}) != 0;
  }

  void handle(xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
      const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
      // Auto-repeat sends further presses while the key is down: only the first one counts.
      if (!held.insert(press->detail).second) return;
      if (matches(press->detail, press->state) && on_press) on_press(press->time);
    } else if (type == XCB_KEY_RELEASE) {
      const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
      // Without detectable auto-repeat the server sends a release and a press of the same time
      // for each repeat: such a pair is no release. With it, such a pair is two real presses
      // (made quickly enough to share a millisecond), and both count.
      xcb_connection_t* c = display.connection.get();
      if (xcb_generic_event_t* next = detectable_repeat ? nullptr : xcb_poll_for_event(c)) {
        const auto* again = reinterpret_cast<const xcb_key_press_event_t*>(next);
        const bool repeat = (next->response_type & 0x7f) == XCB_KEY_PRESS &&
                            again->detail == release->detail && again->time == release->time;
        if (!repeat) {
          held.erase(release->detail);
          handle(next);
        }
        std::free(next);
        return;
      }
      held.erase(release->detail);
    }
  }

  void run() {
    xcb_connection_t* c = display.connection.get();
    while (true) {
      std::deque<std::function<void()>> work;
      bool stop = false;
      {
        std::lock_guard<std::mutex> guard(lock);
        work.swap(requests);
        stop = stopping;
      }
      for (auto& item : work) item();
      if (stop) return;
      while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
        handle(event);
        std::free(event);
      }
      if (xcb_connection_has_error(c) != 0) {
        // The server went away: answer requests until asked to stop.
        std::array<pollfd, 1> fds{{{wake[0], POLLIN, 0}}};
        if (::poll(fds.data(), 1, -1) > 0) drain_wake();
        continue;
      }
      std::array<pollfd, 2> fds{{{xcb_get_file_descriptor(c), POLLIN, 0}, {wake[0], POLLIN, 0}}};
      if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) drain_wake();
    }
  }

  void drain_wake() {
    std::array<char, 64> sink{};
    while (::read(wake[0], sink.data(), sink.size()) > 0) {
    }
  }
};

X11Hotkeys::X11Hotkeys(PressHandler on_press, std::string display_name)
    : impl_(std::make_unique<Impl>()) {
  impl_->on_press = std::move(on_press);
  impl_->display = x11::open_display(display_name);
  if (!impl_->display) return;
  xcb_connection_t* c = impl_->display.connection.get();
  impl_->keymap = std::make_unique<x11::Keymap>(c);
  if (std::uint16_t mask = impl_->keymap->modifier_mask(XK_Num_Lock)) impl_->num_lock = mask;
  if (std::uint16_t mask = impl_->keymap->modifier_mask(XK_Super_L)) impl_->super = mask;
  if (std::uint16_t mask = impl_->keymap->modifier_mask(XK_Alt_L)) impl_->alt = mask;

  // Repeats as presses without releases in between, where the server can.
  xcb_xkb_use_extension_reply_t* xkb = xcb_xkb_use_extension_reply(
      c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  if (xkb != nullptr) {
    if (xkb->supported != 0) {
      xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
          c,
          xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD,
                                   XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                                   XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
          nullptr);
      impl_->detectable_repeat =
          flags != nullptr && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT) != 0;
      std::free(flags);
    }
    std::free(xkb);
  }

  if (::pipe2(impl_->wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    impl_->display = {};
    return;
  }
  impl_->thread = std::thread([impl = impl_.get()] { impl->run(); });
}

X11Hotkeys::~X11Hotkeys() {
  if (impl_->thread.joinable()) {
    {
      std::lock_guard<std::mutex> guard(impl_->lock);
      impl_->stopping = true;
    }
    const char byte = 1;
    while (::write(impl_->wake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    impl_->thread.join();
  }
  for (int fd : impl_->wake) {
    if (fd >= 0) ::close(fd);
  }
}

bool X11Hotkeys::connected() const {
  return impl_->thread.joinable();
}

Status X11Hotkeys::register_shortcut(std::string_view accelerator) {
  if (!connected()) return fail("no X display");
  std::string text(accelerator);
  return impl_->call([this, text] { return impl_->grab(text); });
}

Status X11Hotkeys::unregister_shortcut(std::string_view accelerator) {
  if (!connected()) return fail("no X display");
  std::string text(accelerator);
  return impl_->call([this, text] { return impl_->release(text); });
}

}  // namespace skrivo::platform

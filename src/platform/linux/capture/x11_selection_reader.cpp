#include "x11_selection_reader.hpp"

#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "app_name.hpp"
#include "atspi_focus.hpp"
#include "capture/selection_order.hpp"
#include "capture/terminal_windows.hpp"
#include "selection_transfer.hpp"
#include "xcb_util.hpp"

namespace skrivo::platform {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kKeysPoll = 15ms;

// The process behind a window: its _NET_WM_PID, else its client leader's. The window's own two
// properties come as read, asked for along with others.
std::optional<std::uint32_t> window_pid(xcb_connection_t* c, xcb_window_t window,
                                        const std::optional<x11::Property>& pid_property,
                                        const std::optional<x11::Property>& leader_property) {
  if (std::optional<std::uint32_t> pid = x11::first_u32(pid_property); pid && *pid > 0) return pid;
  if (std::optional<std::uint32_t> leader = x11::first_u32(leader_property);
      leader && *leader != window) {
    if (std::optional<std::uint32_t> pid = x11::get_u32(c, *leader, x11::intern(c, "_NET_WM_PID"));
        pid && *pid > 0) {
      return pid;
    }
  }
  return std::nullopt;
}

// The process of the X client that made a window, as the server knows it, from the answer to
// xcb_res_query_client_ids. Toolkits own selections through hidden windows that carry no
// _NET_WM_PID of their own.
std::optional<std::uint32_t> client_pid(xcb_connection_t* c,
                                        xcb_res_query_client_ids_cookie_t asked) {
  xcb_res_query_client_ids_reply_t* reply = xcb_res_query_client_ids_reply(c, asked, nullptr);
  if (reply == nullptr) return std::nullopt;
  std::optional<std::uint32_t> pid;
  for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem > 0;
       xcb_res_client_id_value_next(&it)) {
    if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
        xcb_res_client_id_value_value_length(it.data) >= 1) {
      pid = *xcb_res_client_id_value_value(it.data);
      break;
    }
  }
  std::free(reply);
  return pid;
}

xcb_window_t selection_owner(xcb_connection_t* c, xcb_get_selection_owner_cookie_t asked) {
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(c, asked, nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_window_t owner = reply->owner;
  std::free(reply);
  return owner;
}

xcb_window_t selection_owner(xcb_connection_t* c, xcb_atom_t selection) {
  return selection_owner(c, xcb_get_selection_owner(c, selection));
}

// Targets that describe or act on the selection rather than hold its data.
bool is_meta_target(const std::string& name) {
  static constexpr std::array<std::string_view, 8> kMeta{
      "TARGETS",      "MULTIPLE",         "TIMESTAMP",       "DELETE",
      "SAVE_TARGETS", "INSERT_SELECTION", "INSERT_PROPERTY", "_GTK_TEXT_BUFFER_CONTENTS"};
  return std::find(kMeta.begin(), kMeta.end(), name) != kMeta.end();
}

struct Snapshot {
  bool had_owner = false;
  // Every target the owner gives was saved, none of them cut, within the limits: what the user had
  // can be put back.
  bool whole = false;
  std::vector<x11::SelectionTarget> targets;
};

Snapshot save_clipboard(xcb_connection_t* c, xcb_window_t helper, xcb_atom_t clipboard,
                        Clock::duration limit, std::size_t bytes_limit) {
  Snapshot out;
  out.had_owner = selection_owner(c, clipboard) != XCB_NONE;
  if (!out.had_owner) {
    out.whole = true;
    return out;
  }
  const Clock::time_point deadline = Clock::now() + limit;
  std::optional<x11::Property> list =
      x11::convert_selection(c, helper, clipboard, x11::intern(c, "TARGETS"), deadline);
  if (!list || list->format != 32 || list->cut) return out;
  std::size_t total = 0;
  for (std::size_t i = 0; i + 4 <= list->bytes.size(); i += 4) {
    xcb_atom_t target = 0;
    std::memcpy(&target, list->bytes.data() + i, 4);
    const std::string name = x11::atom_name(c, target);
    if (name.empty() || is_meta_target(name)) continue;
    std::optional<x11::Property> data =
        x11::convert_selection(c, helper, clipboard, target, deadline, bytes_limit - total);
    if (!data) {
      if (Clock::now() >= deadline) return out;
      continue;  // a target its owner lists but will not give cannot be put back either
    }
    // The reader's word, not the size kept: a value cut to whole units can fill the room exactly.
    if (data->cut) return out;
    total += data->bytes.size();
    out.targets.push_back(
        x11::SelectionTarget{name, data->type, {}, data->format, std::move(data->bytes)});
  }
  out.whole = !out.targets.empty();
  return out;
}

// Until no key is down, or the limit.
void wait_for_keys_up(xcb_connection_t* c, Clock::duration limit) {
  const Clock::time_point deadline = Clock::now() + limit;
  while (true) {
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
    if (keys == nullptr) return;
    const bool any = std::any_of(std::begin(keys->keys), std::end(keys->keys),
                                 [](std::uint8_t b) { return b != 0; });
    std::free(keys);
    if (!any || Clock::now() + kKeysPoll > deadline) return;
    std::this_thread::sleep_for(kKeysPoll);
  }
}

// The application in front: its process, unless it is this program, and whether it is a
// terminal.
struct Front {
  std::optional<std::uint32_t> pid;
  std::optional<std::string> app;
  bool terminal = false;
};

// WM_CLASS: the instance and the class, each ended by a NUL.
WindowClass window_class(const std::optional<x11::Property>& property) {
  WindowClass out;
  if (!property || property->format != 8) return out;
  const std::string text(property->bytes.begin(), property->bytes.end());
  const std::size_t end = text.find('\0');
  out.instance = text.substr(0, end);
  if (end != std::string::npos) out.name = text.substr(end + 1, text.find('\0', end + 1) - end - 1);
  return out;
}

// Who held PRIMARY as the read began, and the processes behind it.
struct PrimaryHolder {
  xcb_window_t owner = XCB_NONE;
  std::optional<std::uint32_t> window_process;  // from the window's properties
  std::optional<std::uint32_t> client_process;  // as the X server knows its client
};

struct Holders {
  Front front;
  PrimaryHolder primary;
};

// The application in front and the holder of PRIMARY, asked together: two round trips for both.
Holders front_and_primary_holder(xcb_connection_t* c, xcb_window_t root) {
  Holders out;
  const xcb_get_selection_owner_cookie_t owner_asked = xcb_get_selection_owner(c, XCB_ATOM_PRIMARY);
  const std::optional<std::uint32_t> active =
      x11::get_u32(c, root, x11::intern(c, "_NET_ACTIVE_WINDOW"));
  const xcb_window_t front = active ? *active : XCB_NONE;
  const xcb_window_t owner = selection_owner(c, owner_asked);
  out.primary.owner = owner;
  // A request of an extension the server lacks would close the connection.
  const xcb_query_extension_reply_t* res = xcb_get_extension_data(c, &xcb_res_id);
  std::optional<xcb_res_query_client_ids_cookie_t> client;
  if (owner != XCB_NONE && res != nullptr && res->present != 0) {
    xcb_res_client_id_spec_t wanted{owner, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    client = xcb_res_query_client_ids(c, 1, &wanted);
  }
  const xcb_atom_t pid = x11::intern(c, "_NET_WM_PID");
  const xcb_atom_t leader = x11::intern(c, "WM_CLIENT_LEADER");
  const auto properties = x11::get_properties(
      c,
      {{front, pid}, {front, leader}, {front, XCB_ATOM_WM_CLASS}, {owner, pid}, {owner, leader}});
  if (client) out.primary.client_process = client_pid(c, *client);
  if (owner != XCB_NONE)
    out.primary.window_process = window_pid(c, owner, properties[3], properties[4]);
  if (front == XCB_NONE) return out;
  const WindowClass front_class = window_class(properties[2]);
  out.front.terminal = is_terminal_window(WindowSystem::x11, front_class.instance) ||
                       is_terminal_window(WindowSystem::x11, front_class.name);
  out.front.pid = window_pid(c, front, properties[0], properties[1]);
  if (out.front.pid && static_cast<pid_t>(*out.front.pid) != ::getpid()) {
    out.front.app = application_name_of_process(static_cast<int>(*out.front.pid), front_class);
  }
  return out;
}

// PRIMARY, when the application in front held it as the read began.
std::optional<std::string> read_primary(xcb_connection_t* c, xcb_window_t helper,
                                        const PrimaryHolder& holder, std::uint32_t pid,
                                        Clock::duration limit) {
  if (holder.owner == XCB_NONE) return std::nullopt;
  if (holder.window_process != pid && holder.client_process != pid) return std::nullopt;
  return x11::read_selection_text(c, helper, XCB_ATOM_PRIMARY, Clock::now() + limit);
}

// Presses Ctrl+C for the application in front and waits for the clipboard to change hands. The
// time the application took the clipboard, as the server recorded it; nothing if it did not.
std::optional<xcb_timestamp_t> simulate_copy(xcb_connection_t* c, xcb_window_t helper,
                                             xcb_atom_t clipboard, std::uint8_t owner_changed,
                                             Clock::duration limit) {
  xcb_xfixes_select_selection_input(c, helper, clipboard,
                                    XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
  // Drop what arrived before: only a change after the keys counts.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  while (xcb_generic_event_t* stale = xcb_poll_for_event(c)) std::free(stale);

  const x11::Keymap keymap(c);
  const xcb_keycode_t control = keymap.keycode(XK_Control_L);
  const xcb_keycode_t letter_c = keymap.keycode(XK_c);
  if (control == 0 || letter_c == 0) return std::nullopt;
  for (const auto& [type, code] :
       {std::pair{XCB_KEY_PRESS, control}, std::pair{XCB_KEY_PRESS, letter_c},
        std::pair{XCB_KEY_RELEASE, letter_c}, std::pair{XCB_KEY_RELEASE, control}}) {
    xcb_test_fake_input(c, static_cast<std::uint8_t>(type), code, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                        0);
  }
  xcb_flush(c);

  const Clock::time_point deadline = Clock::now() + limit;
  while (true) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      std::optional<xcb_timestamp_t> copied;
      if ((event->response_type & 0x7f) == owner_changed) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == clipboard && notify->owner != XCB_NONE)
          copied = notify->selection_timestamp;
      }
      std::free(event);
      if (copied) return copied;
    }
    if (!x11::wait_readable(c, deadline)) return std::nullopt;
  }
}

// Puts the user's clipboard back as it was before the simulated copy. The server takes the
// clipboard back only from the copy made at `copied_at`: ownership asked for with a time earlier
// than the current owner's is ignored, so a copy the user made since is kept.
void restore_clipboard(xcb_connection_t* c, xcb_atom_t clipboard, const std::string& display_name,
                       Snapshot saved, xcb_timestamp_t copied_at) {
  if (saved.had_owner) {
    x11::serve_selection(display_name, "CLIPBOARD", std::move(saved.targets), copied_at);
  } else {
    xcb_set_selection_owner(c, XCB_NONE, clipboard, copied_at);
    xcb_flush(c);
  }
}

// A simulated Ctrl+C, read from the clipboard, which is then put back as it was. Without a whole
// snapshot the copy is not tried: it would replace what the user had for good.
std::optional<std::string> read_through_copy(const x11::Display& display, xcb_window_t helper,
                                             const X11SelectionReaderOptions& options) {
  xcb_connection_t* c = display.connection.get();
  const xcb_atom_t clipboard = x11::intern(c, "CLIPBOARD");
  const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (fixes == nullptr || fixes->present == 0) return std::nullopt;
  std::free(xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
  const auto owner_changed =
      static_cast<std::uint8_t>(fixes->first_event + XCB_XFIXES_SELECTION_NOTIFY);

  Snapshot saved =
      save_clipboard(c, helper, clipboard, options.snapshot_limit, options.snapshot_bytes);
  if (!saved.whole) return std::nullopt;
  wait_for_keys_up(c, options.keys_limit);
  const std::optional<xcb_timestamp_t> copied_at =
      simulate_copy(c, helper, clipboard, owner_changed, options.copy_limit);
  if (!copied_at) return std::nullopt;  // untouched
  std::optional<std::string> raw =
      x11::read_selection_text(c, helper, clipboard, Clock::now() + options.primary_limit);
  restore_clipboard(c, clipboard, options.display_name, std::move(saved), *copied_at);
  return raw;
}

// A connection for reads, with the atoms a read asks for fetched together as it opens.
x11::Display open_reader_display(const std::string& name) {
  x11::Display display = x11::open_display(name);
  if (display) {
    x11::intern_all(display.connection.get(),
                    {"_NET_ACTIVE_WINDOW", "_NET_WM_PID", "WM_CLIENT_LEADER", "CLIPBOARD",
                     "TARGETS", "UTF8_STRING", "SKRIVO_SELECTION", "INCR"});
  }
  return display;
}

// A window of the read's own to receive the selection; gone when the read ends, so an answer that
// comes too late for one read is never taken for the next one's.
class HelperWindow {
 public:
  explicit HelperWindow(const x11::Display& display) : display_(display) {}
  HelperWindow(const HelperWindow&) = delete;
  HelperWindow& operator=(const HelperWindow&) = delete;
  ~HelperWindow() {
    if (window_ == XCB_NONE) return;
    xcb_destroy_window(display_.connection.get(), window_);
    xcb_flush(display_.connection.get());
  }
  xcb_window_t get() {
    if (window_ == XCB_NONE) window_ = x11::create_helper_window(display_);
    return window_;
  }

 private:
  const x11::Display& display_;
  xcb_window_t window_ = XCB_NONE;
};

}  // namespace

X11SelectionReader::X11SelectionReader(X11SelectionReaderOptions options)
    : options_(std::move(options)) {}

template <class Read>
auto X11SelectionReader::with_display(const Read& read) {
  std::unique_lock kept(kept_lock_, std::try_to_lock);
  if (!kept.owns_lock()) {
    // Another read is under way on the kept connection.
    return read(open_reader_display(options_.display_name));
  }
  if (!kept_ || xcb_connection_has_error(kept_.connection.get()) != 0) {
    kept_ = open_reader_display(options_.display_name);
  } else {
    // What came in since the last read is of no use to this one.
    while (xcb_generic_event_t* stale = xcb_poll_for_event(kept_.connection.get()))
      std::free(stale);
  }
  return read(kept_);
}

Capture X11SelectionReader::read_selection() {
  return with_display([this](const x11::Display& display) { return read_selection_over(display); });
}

void X11SelectionReader::on_read_ahead(std::function<void(Capture)> read) {
  std::lock_guard lock(read_ahead_lock_);
  read_ahead_ = std::move(read);
}

void X11SelectionReader::read_ahead(int pid, const AccessibleSelection& selection) {
  std::function<void(Capture)> hand_on;
  {
    std::lock_guard lock(read_ahead_lock_);
    hand_on = read_ahead_;
  }
  if (!hand_on) return;
  Capture capture = with_display([&](const x11::Display& display) {
    if (!display) return Capture{};
    const Holders holders = front_and_primary_holder(display.connection.get(), display.root);
    if (!holders.front.pid || static_cast<int>(*holders.front.pid) != pid) return Capture{};
    return read_selection_in_order(
        [&] { return holders.front.app; },
        [&]() -> std::optional<AccessibleSelection> { return selection; }, {});
  });
  if (capture.via == CaptureVia::accessibility && capture.text) hand_on(std::move(capture));
}

Capture X11SelectionReader::read_selection_over(const x11::Display& display) {
  Holders holders;
  const Front& front = holders.front;
  HelperWindow helper(display);
  return read_selection_in_order(
      [&]() -> std::optional<std::string> {
        if (!display) return std::nullopt;
        holders = front_and_primary_holder(display.connection.get(), display.root);
        return front.app;
      },
      [&]() -> std::optional<AccessibleSelection> {
        if (!options_.use_accessibility || !front.pid) return std::nullopt;
        const int pid = static_cast<int>(*front.pid);
        return options_.read_accessible ? options_.read_accessible(pid)
                                        : read_accessible_selection(pid);
      },
      {{CaptureVia::primary_selection,
        [&]() -> std::optional<std::string> {
          if (!display || !front.pid) return std::nullopt;
          return read_primary(display.connection.get(), helper.get(), holders.primary, *front.pid,
                              options_.primary_limit);
        }},
       {CaptureVia::clipboard, [&]() -> std::optional<std::string> {
          // Ctrl+C in a terminal interrupts its job instead of copying.
          if (!display || front.terminal) return std::nullopt;
          return read_through_copy(display, helper.get(), options_);
        }}});
}

}  // namespace skrivo::platform

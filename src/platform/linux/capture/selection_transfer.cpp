#include "selection_transfer.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "selection_assembly.hpp"

namespace skrivo::platform::x11 {
namespace {

constexpr std::size_t kIncrementalChunk = 256u << 10;  // larger answers go in pieces

template <class Event>
const Event& as(const xcb_generic_event_t* event) {
  return *reinterpret_cast<const Event*>(event);
}

// Waits for an event the predicate accepts; other events are dropped.
template <class Accept>
xcb_generic_event_t* wait_event(xcb_connection_t* c, std::chrono::steady_clock::time_point deadline,
                                Accept accept) {
  while (true) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      if (accept(event)) return event;
      std::free(event);
    }
    if (!wait_readable(c, deadline)) return nullptr;
  }
}

}  // namespace

xcb_window_t create_helper_window(const Display& display) {
  xcb_connection_t* c = display.connection.get();
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {1, XCB_EVENT_MASK_PROPERTY_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, display.root, -10, -10, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                    XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
  xcb_flush(c);
  return window;
}

std::string atom_name(xcb_connection_t* c, xcb_atom_t atom) {
  xcb_get_atom_name_reply_t* reply =
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
  if (reply == nullptr) return {};
  std::string out(xcb_get_atom_name_name(reply),
                  static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return out;
}

std::optional<Property> convert_selection(xcb_connection_t* c, xcb_window_t helper,
                                          xcb_atom_t selection, xcb_atom_t target,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::size_t limit) {
  const xcb_atom_t property = intern(c, "SKRIVO_SELECTION");
  const xcb_atom_t incr = intern(c, "INCR");
  xcb_delete_property(c, helper, property);
  xcb_convert_selection(c, helper, selection, target, property, XCB_CURRENT_TIME);
  xcb_flush(c);
  xcb_generic_event_t* notify = wait_event(c, deadline, [&](const xcb_generic_event_t* event) {
    return (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY &&
           as<xcb_selection_notify_event_t>(event).requestor == helper &&
           as<xcb_selection_notify_event_t>(event).selection == selection;
  });
  if (notify == nullptr) return std::nullopt;
  const bool refused = as<xcb_selection_notify_event_t>(notify).property == XCB_NONE;
  std::free(notify);
  if (refused) return std::nullopt;

  // The first answer is the value, or announces pieces: each arrives as a new value of the
  // property, and reading it (deleting the property) asks for the next.
  SelectionAssembly value(limit, incr);
  std::optional<Property> first = get_property(c, helper, property, true, limit, deadline);
  xcb_flush(c);
  if (!first) return std::nullopt;
  value.take(*first);
  while (!value.done()) {
    xcb_generic_event_t* change = wait_event(c, deadline, [&](const xcb_generic_event_t* event) {
      return (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY &&
             as<xcb_property_notify_event_t>(event).window == helper &&
             as<xcb_property_notify_event_t>(event).atom == property &&
             as<xcb_property_notify_event_t>(event).state == XCB_PROPERTY_NEW_VALUE;
    });
    if (change == nullptr) return std::nullopt;
    std::free(change);
    // Past the limit a piece is still read, for nothing of it, so that the transfer goes on.
    std::optional<Property> piece = get_property(c, helper, property, true, value.room(), deadline);
    xcb_flush(c);
    if (piece) value.take(*piece);
  }
  return std::move(value).finish();
}

std::optional<std::string> read_selection_text(xcb_connection_t* c, xcb_window_t helper,
                                               xcb_atom_t selection,
                                               std::chrono::steady_clock::time_point deadline) {
  if (std::optional<Property> utf8 =
          convert_selection(c, helper, selection, intern(c, "UTF8_STRING"), deadline)) {
    if (utf8->format == 8) return std::string(utf8->bytes.begin(), utf8->bytes.end());
  }
  std::optional<Property> latin1 =
      convert_selection(c, helper, selection, XCB_ATOM_STRING, deadline);
  if (!latin1 || latin1->format != 8) return std::nullopt;
  std::string out;
  for (std::uint8_t byte : latin1->bytes) {
    if (byte < 0x80) {
      out += static_cast<char>(byte);
    } else {
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

namespace {

struct SavedTarget {
  xcb_atom_t target;
  xcb_atom_t type;
  std::uint8_t format;
  std::vector<std::uint8_t> bytes;
};

// One incremental answer in progress: the next piece goes when the requestor deletes the property.
struct Outgoing {
  const SavedTarget* data;
  std::size_t sent = 0;
  bool finished = false;
};

class Owner {
 public:
  Owner(Display display, xcb_window_t window, xcb_atom_t selection,
        std::vector<SavedTarget> targets)
      : display_(std::move(display)),
        window_(window),
        selection_(selection),
        targets_(std::move(targets)) {
    xcb_connection_t* c = display_.connection.get();
    targets_atom_ = intern(c, "TARGETS");
    timestamp_atom_ = intern(c, "TIMESTAMP");
    incr_atom_ = intern(c, "INCR");
  }

  void run() {
    xcb_connection_t* c = display_.connection.get();
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
      const std::uint8_t type = event->response_type & 0x7f;
      bool done = false;
      if (type == XCB_SELECTION_CLEAR &&
          as<xcb_selection_clear_event_t>(event).selection == selection_) {
        done = true;
      } else if (type == XCB_SELECTION_REQUEST) {
        answer(as<xcb_selection_request_event_t>(event));
      } else if (type == XCB_PROPERTY_NOTIFY) {
        continue_incremental(as<xcb_property_notify_event_t>(event));
      }
      std::free(event);
      if (done) return;
    }
  }

 private:
  void answer(const xcb_selection_request_event_t& request) {
    xcb_connection_t* c = display_.connection.get();
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool given = false;
    if (request.selection == selection_) {
      if (request.target == targets_atom_) {
        std::vector<xcb_atom_t> list{targets_atom_, timestamp_atom_};
        for (const SavedTarget& saved : targets_) list.push_back(saved.target);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                            32, static_cast<std::uint32_t>(list.size()), list.data());
        given = true;
      } else if (request.target == timestamp_atom_) {
        const std::uint32_t when = 0;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_INTEGER,
                            32, 1, &when);
        given = true;
      } else {
        for (const SavedTarget& saved : targets_) {
          if (saved.target != request.target) continue;
          given = true;
          if (saved.bytes.size() <= kIncrementalChunk) {
            put(request.requestor, property, saved, 0, saved.bytes.size());
          } else {
            const std::uint32_t values[] = {XCB_EVENT_MASK_PROPERTY_CHANGE};
            xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, values);
            const auto size = static_cast<std::uint32_t>(saved.bytes.size());
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr_atom_,
                                32, 1, &size);
            outgoing_[{request.requestor, property}] = Outgoing{&saved};
          }
          break;
        }
      }
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = given ? property : XCB_NONE;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
  }

  void put(xcb_window_t requestor, xcb_atom_t property, const SavedTarget& saved, std::size_t from,
           std::size_t size) {
    const std::size_t unit = saved.format / 8u;
    xcb_change_property(display_.connection.get(), XCB_PROP_MODE_REPLACE, requestor, property,
                        saved.type, saved.format,
                        static_cast<std::uint32_t>(size / (unit == 0 ? 1 : unit)),
                        saved.bytes.data() + from);
  }

  void continue_incremental(const xcb_property_notify_event_t& event) {
    if (event.state != XCB_PROPERTY_DELETE) return;
    const auto it = outgoing_.find({event.window, event.atom});
    if (it == outgoing_.end()) return;
    Outgoing& out = it->second;
    const std::size_t left = out.data->bytes.size() - out.sent;
    const std::size_t size = std::min(left, kIncrementalChunk);
    put(event.window, event.atom, *out.data, out.sent, size);  // an empty piece ends the transfer
    out.sent += size;
    if (size == 0) outgoing_.erase(it);
    xcb_flush(display_.connection.get());
  }

  Display display_;
  xcb_window_t window_;
  xcb_atom_t selection_;
  std::vector<SavedTarget> targets_;
  xcb_atom_t targets_atom_ = XCB_NONE;
  xcb_atom_t timestamp_atom_ = XCB_NONE;
  xcb_atom_t incr_atom_ = XCB_NONE;
  std::map<std::pair<xcb_window_t, xcb_atom_t>, Outgoing> outgoing_;
};

}  // namespace

bool serve_selection(const std::string& display_name, const std::string& selection,
                     std::vector<SelectionTarget> targets, xcb_timestamp_t time) {
  Display display = open_display(display_name);
  if (!display) return false;
  xcb_connection_t* c = display.connection.get();
  const xcb_window_t window = create_helper_window(display);
  const xcb_atom_t selection_atom = intern(c, selection);
  std::vector<SavedTarget> saved;
  for (SelectionTarget& target : targets) {
    const xcb_atom_t atom = intern(c, target.target);
    const xcb_atom_t type = target.type_name.empty() ? target.type : intern(c, target.type_name);
    if (atom == XCB_NONE || type == XCB_NONE) continue;
    saved.push_back(SavedTarget{atom, type, target.format, std::move(target.bytes)});
  }
  xcb_set_selection_owner(c, window, selection_atom, time);
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_atom), nullptr);
  const bool owned = owner != nullptr && owner->owner == window;
  std::free(owner);
  if (!owned) return false;
  auto server =
      std::make_shared<Owner>(std::move(display), window, selection_atom, std::move(saved));
  std::thread([server] { server->run(); }).detach();
  return true;
}

}  // namespace skrivo::platform::x11

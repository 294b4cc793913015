#include "xcb_util.hpp"

#include <poll.h>
#include <xcb/xcbext.h>

#include <X11/keysym.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "selection_assembly.hpp"

namespace skrivo::platform::x11 {
namespace {

// Atoms each open connection has asked for, by connection and name.
class AtomCache {
 public:
  std::optional<xcb_atom_t> find(const xcb_connection_t* c, std::string_view name) {
    std::lock_guard lock(mutex_);
    auto it = atoms_.find(Key{c, std::string(name)});
    if (it == atoms_.end()) return std::nullopt;
    return it->second;
  }
  void keep(const xcb_connection_t* c, std::string_view name, xcb_atom_t atom) {
    std::lock_guard lock(mutex_);
    atoms_.emplace(Key{c, std::string(name)}, atom);
  }
  void forget(const xcb_connection_t* c) {
    std::lock_guard lock(mutex_);
    std::erase_if(atoms_, [c](const auto& entry) { return entry.first.first == c; });
  }

 private:
  using Key = std::pair<const xcb_connection_t*, std::string>;
  std::mutex mutex_;
  std::map<Key, xcb_atom_t> atoms_;
};

AtomCache& atom_cache() {
  static AtomCache cache;
  return cache;
}

xcb_atom_t atom_of(xcb_connection_t* c, std::string_view name, xcb_intern_atom_cookie_t cookie) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  if (atom != XCB_NONE) atom_cache().keep(c, name, atom);
  return atom;
}

xcb_intern_atom_cookie_t ask_atom(xcb_connection_t* c, std::string_view name) {
  return xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data());
}

}  // namespace

void ConnectionCloser::operator()(xcb_connection_t* connection) const {
  atom_cache().forget(connection);
  xcb_disconnect(connection);
}

Display open_display(const std::string& name) {
  Display display;
  int screen_number = 0;
  xcb_connection_t* c = xcb_connect(name.empty() ? nullptr : name.c_str(), &screen_number);
  if (c == nullptr) return display;
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    return display;
  }
  display.connection.reset(c);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
  for (int i = 0; i < screen_number && it.rem > 0; ++i) xcb_screen_next(&it);
  if (it.rem > 0) display.root = it.data->root;
  return display;
}

xcb_atom_t intern(xcb_connection_t* c, std::string_view name) {
  if (std::optional<xcb_atom_t> known = atom_cache().find(c, name)) return *known;
  return atom_of(c, name, ask_atom(c, name));
}

void intern_all(xcb_connection_t* c, std::initializer_list<std::string_view> names) {
  std::vector<std::pair<std::string_view, xcb_intern_atom_cookie_t>> asked;
  for (std::string_view name : names) {
    if (!atom_cache().find(c, name)) asked.emplace_back(name, ask_atom(c, name));
  }
  for (const auto& [name, cookie] : asked) atom_of(c, name, cookie);
}

namespace {

using Clock = std::chrono::steady_clock;

// A request for part of a property's value, as the assembly of the value asks for it.
xcb_get_property_cookie_t ask_property(xcb_connection_t* c, xcb_window_t window,
                                       xcb_atom_t property, PropertyAssembly::Request part) {
  return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, part.offset,
                          part.length);
}

// The server's answer to a property request, or nothing when it does not come by the deadline.
xcb_get_property_reply_t* property_reply(xcb_connection_t* c, xcb_get_property_cookie_t cookie,
                                         Clock::time_point deadline) {
  xcb_flush(c);
  while (true) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(c, cookie.sequence, &reply, &error) != 0) {
      std::free(error);
      return static_cast<xcb_get_property_reply_t*>(reply);
    }
    if (!wait_readable(c, deadline)) {
      xcb_discard_reply(c, cookie.sequence);
      return nullptr;
    }
  }
}

// A property's value as its assembly keeps it; what one answer did not hold is asked for again.
// `cookie` asked for what `value` requests first.
std::optional<Property> property_of(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                    xcb_get_property_cookie_t cookie, PropertyAssembly value,
                                    Clock::time_point deadline) {
  while (true) {
    xcb_get_property_reply_t* reply = property_reply(c, cookie, deadline);
    if (reply == nullptr) return std::nullopt;
    if (reply->type == XCB_NONE) {
      std::free(reply);
      return std::nullopt;
    }
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
    const bool more = value.take(reply->type, reply->format, {data, length}, reply->bytes_after);
    std::free(reply);
    if (!more) break;
    cookie = ask_property(c, window, property, value.request());
  }
  return std::move(value).finish();
}

}  // namespace

std::optional<Property> get_property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                                     bool remove, std::size_t limit,
                                     std::optional<Clock::time_point> deadline) {
  if (window == XCB_NONE || property == XCB_NONE) return std::nullopt;
  PropertyAssembly value(limit);
  const xcb_get_property_cookie_t cookie = ask_property(c, window, property, value.request());
  std::optional<Property> out = property_of(c, window, property, cookie, std::move(value),
                                            deadline.value_or(Clock::now() + kPropertyWait));
  if (out && remove) xcb_delete_property(c, window, property);
  return out;
}

std::vector<std::optional<Property>> get_properties(xcb_connection_t* c,
                                                    std::initializer_list<PropertyOf> wanted) {
  const Clock::time_point deadline = Clock::now() + kPropertyWait;
  const PropertyAssembly fresh(kPropertyLimit);
  std::vector<std::optional<xcb_get_property_cookie_t>> asked;
  for (const PropertyOf& one : wanted) {
    asked.push_back(
        one.window == XCB_NONE || one.property == XCB_NONE
            ? std::nullopt
            : std::optional(ask_property(c, one.window, one.property, fresh.request())));
  }
  std::vector<std::optional<Property>> out;
  std::size_t i = 0;
  for (const PropertyOf& one : wanted) {
    const std::optional<xcb_get_property_cookie_t>& cookie = asked[i++];
    out.push_back(cookie ? property_of(c, one.window, one.property, *cookie, fresh, deadline)
                         : std::nullopt);
  }
  return out;
}

std::optional<std::uint32_t> first_u32(const std::optional<Property>& value) {
  if (!value || value->format != 32 || value->bytes.size() < 4) return std::nullopt;
  std::uint32_t out = 0;
  std::memcpy(&out, value->bytes.data(), 4);
  return out;
}

std::optional<std::uint32_t> get_u32(xcb_connection_t* c, xcb_window_t window,
                                     xcb_atom_t property) {
  return first_u32(get_property(c, window, property));
}

bool wait_readable(xcb_connection_t* c, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    if (xcb_connection_has_error(c) != 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd entry{xcb_get_file_descriptor(c), POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
    if (ready > 0) return (entry.revents & POLLIN) != 0;
    if (ready < 0 && errno != EINTR) return false;
  }
}

Keymap::Keymap(xcb_connection_t* c) {
  const xcb_setup_t* setup = xcb_get_setup(c);
  min_ = setup->min_keycode;
  const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
  xcb_get_keyboard_mapping_reply_t* map =
      xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, min_, count), nullptr);
  if (map != nullptr) {
    per_code_ = map->keysyms_per_keycode;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    keysyms_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
    std::free(map);
  }
  xcb_get_modifier_mapping_reply_t* mods =
      xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
  if (mods != nullptr) {
    per_modifier_ = mods->keycodes_per_modifier;
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods);
    modifiers_.assign(codes, codes + xcb_get_modifier_mapping_keycodes_length(mods));
    std::free(mods);
  }
}

xcb_keycode_t Keymap::keycode(std::uint32_t keysym) const {
  if (per_code_ == 0) return 0;
  // Prefer the unshifted column so that "L" finds the key of "l", then look further.
  for (std::size_t column = 0; column < per_code_; ++column) {
    for (std::size_t i = column; i < keysyms_.size(); i += per_code_) {
      if (keysyms_[i] == keysym) return static_cast<xcb_keycode_t>(min_ + i / per_code_);
    }
  }
  return 0;
}

std::uint16_t Keymap::modifier_mask(std::uint32_t keysym) const {
  if (per_modifier_ == 0) return 0;
  const xcb_keycode_t code = keycode(keysym);
  if (code == 0) return 0;
  for (std::size_t i = 0; i < modifiers_.size(); ++i) {
    if (modifiers_[i] == code) return static_cast<std::uint16_t>(1u << (i / per_modifier_));
  }
  return 0;
}

std::vector<xcb_keycode_t> Keymap::modifier_keycodes() const {
  std::vector<xcb_keycode_t> out;
  for (xcb_keycode_t code : modifiers_) {
    if (code != 0) out.push_back(code);
  }
  return out;
}

std::uint32_t keysym_for_key(std::string_view key) {
  if (key.size() == 1) {
    const char c = key[0];
    if (c >= 'A' && c <= 'Z') return XK_a + static_cast<std::uint32_t>(c - 'A');
    if (c >= '0' && c <= '9') return XK_0 + static_cast<std::uint32_t>(c - '0');
    switch (c) {
      case '-':
        return XK_minus;
      case '=':
        return XK_equal;
      case '[':
        return XK_bracketleft;
      case ']':
        return XK_bracketright;
      case '\\':
        return XK_backslash;
      case ';':
        return XK_semicolon;
      case '\'':
        return XK_apostrophe;
      case ',':
        return XK_comma;
      case '.':
        return XK_period;
      case '/':
        return XK_slash;
      case '`':
        return XK_grave;
      default:
        return 0;
    }
  }
  if (key.size() >= 2 && key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    std::uint32_t number = 0;
    for (char c : key.substr(1)) number = number * 10 + static_cast<std::uint32_t>(c - '0');
    return XK_F1 + number - 1;
  }
  struct Named {
    std::string_view name;
    std::uint32_t keysym;
  };
  static constexpr Named kNamed[] = {
      {"Space", XK_space},   {"Enter", XK_Return},        {"Tab", XK_Tab},
      {"Escape", XK_Escape}, {"Backspace", XK_BackSpace}, {"Delete", XK_Delete},
      {"Insert", XK_Insert}, {"Home", XK_Home},           {"End", XK_End},
      {"PageUp", XK_Prior},  {"PageDown", XK_Next},       {"Up", XK_Up},
      {"Down", XK_Down},     {"Left", XK_Left},           {"Right", XK_Right},
      {"Plus", XK_plus},
  };
  for (const Named& named : kNamed) {
    if (named.name == key) return named.keysym;
  }
  return 0;
}

}  // namespace skrivo::platform::x11

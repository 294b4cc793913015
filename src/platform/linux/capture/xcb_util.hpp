#pragma once
// Small helpers over one XCB connection: atoms, properties, the keyboard map.
// XCB hands errors back to the caller instead of to a process-wide handler, so these are safe
// to use from any thread of a process that also runs a GTK loop.

#include <xcb/xcb.h>

#include <chrono>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "property_value.hpp"

namespace skrivo::platform::x11 {

// Closes a connection and forgets the atoms it had asked for.
struct ConnectionCloser {
  void operator()(xcb_connection_t* connection) const;
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// A connection and its first screen's root window; empty when the display cannot be opened.
struct Display {
  Connection connection;
  xcb_window_t root = XCB_NONE;
  explicit operator bool() const { return connection != nullptr; }
};
// An empty name means $DISPLAY.
Display open_display(const std::string& name);

// An atom by name. Each connection asks the server once per name: atoms live as long as the server
// does, and a connection cannot outlive its server.
xcb_atom_t intern(xcb_connection_t* c, std::string_view name);
// Asks for several atoms in one round trip, so that later intern() calls answer at once.
void intern_all(xcb_connection_t* c, std::initializer_list<std::string_view> names);

// What a property read keeps unless told otherwise, and how long it waits for the server's
// answers: any client can set a property of many megabytes on a window it does not own.
inline constexpr std::size_t kPropertyLimit = 1u << 20;
inline constexpr std::chrono::milliseconds kPropertyWait{1000};
// Reads a property, at most `limit` bytes of it (whole values of its format, marked cut when
// anything was left out), waiting for the server's answers until the deadline (by default
// kPropertyWait from the call); nothing when the window or the property does not exist or the
// answer does not come in time.
std::optional<Property> get_property(
    xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, bool remove = false,
    std::size_t limit = kPropertyLimit,
    std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
struct PropertyOf {
  xcb_window_t window = XCB_NONE;
  xcb_atom_t property = XCB_NONE;
};
// Several properties asked for together, in one round trip; each answer as get_property gives it
// with its defaults.
std::vector<std::optional<Property>> get_properties(xcb_connection_t* c,
                                                    std::initializer_list<PropertyOf> wanted);
// The first 32-bit value of a property, as CARDINAL, WINDOW or any other 32-bit type.
std::optional<std::uint32_t> first_u32(const std::optional<Property>& value);
std::optional<std::uint32_t> get_u32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property);

// Waits for the connection to become readable until the deadline; false on time-out or a broken
// connection.
bool wait_readable(xcb_connection_t* c, std::chrono::steady_clock::time_point deadline);

// The keyboard as the server maps it now.
class Keymap {
 public:
  explicit Keymap(xcb_connection_t* c);
  // The first key code that produces the keysym in any column; 0 when none does.
  xcb_keycode_t keycode(std::uint32_t keysym) const;
  // The modifier bit (Mod1..Mod5, Shift, Lock, Control) that holds the keysym's key; 0 when none.
  std::uint16_t modifier_mask(std::uint32_t keysym) const;
  // Key codes bound to any modifier.
  std::vector<xcb_keycode_t> modifier_keycodes() const;

 private:
  xcb_keycode_t min_ = 0;
  std::uint8_t per_code_ = 0;
  std::vector<std::uint32_t> keysyms_;
  std::uint8_t per_modifier_ = 0;
  std::vector<xcb_keycode_t> modifiers_;
};

// The keysym of an accelerator's key name ("L", "F5", "Space", "Plus"); 0 when unknown.
std::uint32_t keysym_for_key(std::string_view key);

}  // namespace skrivo::platform::x11

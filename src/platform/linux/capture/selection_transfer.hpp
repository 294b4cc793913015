#pragma once
// Reading a selection from its owner within a time limit, and serving saved selection data as
// the owner from a thread of its own.

#include <xcb/xcb.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "xcb_util.hpp"

namespace skrivo::platform::x11 {

// One target of a selection as its owner gave it.
struct SelectionTarget {
  std::string target;  // the target's atom name ("UTF8_STRING", "image/png")
  xcb_atom_t type = XCB_NONE;
  std::string type_name;
  std::uint8_t format = 8;
  std::vector<std::uint8_t> bytes;
};

// An unmapped window of the connection that receives converted selections; it listens for
// property changes.
xcb_window_t create_helper_window(const Display& display);

// Asks the selection's owner for the target and waits for the answer until the deadline,
// following the incremental protocol for large data. Nothing when there is no owner, the owner
// refuses, or time runs out. At most `limit` bytes are kept, in whole units of the format,
// whether the data comes whole or in pieces; the value is marked cut when anything was left out.
std::optional<Property> convert_selection(xcb_connection_t* c, xcb_window_t helper,
                                          xcb_atom_t selection, xcb_atom_t target,
                                          std::chrono::steady_clock::time_point deadline,
                                          std::size_t limit = 64u << 20);

// UTF-8 text of the selection: UTF8_STRING, else STRING (Latin-1).
std::optional<std::string> read_selection_text(xcb_connection_t* c, xcb_window_t helper,
                                               xcb_atom_t selection,
                                               std::chrono::steady_clock::time_point deadline);

std::string atom_name(xcb_connection_t* c, xcb_atom_t atom);

// Takes the selection on a new connection and answers requests for the saved targets (and
// TARGETS and TIMESTAMP) from a detached thread until another client takes the selection.
// Ownership is taken as of `time` before this returns; false when it could not be, as when
// another client took the selection after `time`.
bool serve_selection(const std::string& display_name, const std::string& selection,
                     std::vector<SelectionTarget> targets, xcb_timestamp_t time = XCB_CURRENT_TIME);

}  // namespace skrivo::platform::x11

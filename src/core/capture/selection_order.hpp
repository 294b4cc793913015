#pragma once
// The order every selection reader keeps: the accessibility interface first, where a password
// field ends the search (nothing may be read from it by any means), then the other sources, each
// asked only when the ones before gave no text. A press always gets its record.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture.hpp"

namespace skrivo {

// What the accessibility interface found in the focused element.
struct AccessibleSelection {
  bool password = false;               // the focus is a password field: nothing may be read
  std::optional<std::string> text;     // the first selected range, at most 1000 UTF-16 units
  std::optional<std::string> context;  // its paragraph, at most 2400 UTF-16 units, as given
};

// A source asked after the accessibility interface: the text it read, raw, or nothing.
struct SelectionSource {
  CaptureVia via;
  std::function<std::optional<std::string>()> read;
};

// Names the application with `app`, then asks `accessible` and each of `others` in turn until one
// gives a text that the capture text rule keeps. A source that throws ends the search; whatever
// was read before stays.
Capture read_selection_in_order(
    const std::function<std::optional<std::string>()>& app,
    const std::function<std::optional<AccessibleSelection>()>& accessible,
    const std::vector<SelectionSource>& others);

}  // namespace skrivo

#pragma once
// The focused text of an application through the accessibility bus (AT-SPI).

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "capture/selection_order.hpp"

namespace skrivo::platform {

// A press waits for the accessibility bus no longer than this; past it, the press goes on with
// what the display server holds. Focus is followed as it moves, so a press only reads what is
// already known: a few milliseconds in the applications measured.
inline constexpr std::chrono::milliseconds kMostBusWait{100};

// Asks the application of the process for its focused accessible. Nothing when there is no
// accessibility bus, the application is not on it, or no focused text was found. Each call on
// the bus is bounded by `call_limit`, and the whole search by `total_limit`. Calls are made one
// capture at a time, on the thread that runs GTK's own accessibility bridge in this process (the
// main thread), since the library and its bus connection are shared with it.
std::optional<AccessibleSelection> read_accessible_selection(
    int pid, std::chrono::milliseconds call_limit = kMostBusWait,
    std::chrono::milliseconds total_limit = kMostBusWait);

// Follows the focus on the bus from now on, so that a read finds what each application last
// focused without asking for it, and reads each application's selection once it has stopped
// changing. `read_ahead` hears each selection so read, with the application's process. On the
// thread of the reads.
void follow_accessible_focus(
    std::function<void(int pid, const AccessibleSelection& selection)> read_ahead = {});

}  // namespace skrivo::platform

#pragma once
// What the pages read as `state`: the account, its notebooks (fetched afresh), the chosen
// notebook, a capture, the shortcut and the words waiting to be sent.

#include <optional>

#include "app/app_state.hpp"
#include "capture/capture.hpp"
#include "util/json.hpp"

namespace skrivo {

// Asks the service for the notebooks, so it blocks: never on the main thread. A session the
// service refuses counts as signed out and tells the pages "session:changed".
Json state_snapshot(AppState& app, const std::optional<Capture>& capture);

}  // namespace skrivo

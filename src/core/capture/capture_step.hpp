#pragma once
// One press of the shortcut: the selection is read on a thread of its own, so the window thread
// never waits on another application, and the card opens with the focus the press granted.

#include "app/app_state.hpp"
#include "system/window_system.hpp"

namespace skrivo {

// Starts the capture thread of one press; returns at once. The reader never fails: whatever it
// could not read is absent from the record, which is presented like any other.
void capture_on_press(AppState& app, platform::ActivationToken token);

}  // namespace skrivo

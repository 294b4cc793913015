#pragma once
// What the page host does when the engine reports trouble with a view, or a page of ours fails to
// load: a dead renderer costs its own view a reload, a hung one a single reload until its page
// loads again, a dead engine one restart, and a failed load one retry.

namespace skrivo::windows_platform {

enum class EngineTrouble { browser_exited, renderer_exited, renderer_unresponsive, other };
enum class Recovery { nothing, reload_view, restart_engine };

// What was already tried for one view since its page last loaded.
struct ViewRecovery {
  bool reloaded_unresponsive = false;
  bool retried_load = false;
};

// `current_engine`: the report comes from the engine now running, not from one already given up
// (every view of a dead engine reports its death).
Recovery recovery_for(EngineTrouble trouble, bool current_engine, ViewRecovery& view);

// A load of the view's page failed: true when it should be loaded once more, false when that
// was tried already.
bool retry_failed_load(ViewRecovery& view);

// The view's page loaded: everything may be tried again.
void page_loaded(ViewRecovery& view);

}  // namespace skrivo::windows_platform

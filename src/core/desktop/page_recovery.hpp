#pragma once
// What the page host does when the engine reports trouble with a view, or a page of ours fails to
// load: a dead renderer costs its own view a reload, a hung one a single reload until its page
// loads again, a dead engine (or a view it could not make) one restart, and a failed load one
// retry. Reloads of a view and restarts of the engine are bounded in time: a renderer that dies at
// every load, or an engine that keeps ending, is given up, and the user is told.

#include <array>
#include <chrono>
#include <optional>

namespace skrivo::pages {

using RecoveryClock = std::chrono::steady_clock;

// At most this many reloads of one view, or restarts of the engine, in any such time.
inline constexpr int kRecoveriesPerWindow = 3;
inline constexpr std::chrono::seconds kRecoveryWindow{60};

// browser_exited: the engine itself ended, with every view; view_not_made: it could not make a
// view.
enum class EngineTrouble {
  browser_exited,
  view_not_made,
  renderer_exited,
  renderer_unresponsive,
  other
};
// give_up_*: past the bound (or given up before): no more recovery; what waits for the pages is
// let go and the user is told.
enum class Recovery { nothing, reload_view, restart_engine, give_up_view, give_up_engine };

// The recent recoveries of one view, or of the engine.
class RecoveryBound {
 public:
  // True, and counted, when one more at `now` keeps within the bound.
  bool take(RecoveryClock::time_point now);

 private:
  std::array<RecoveryClock::time_point, kRecoveriesPerWindow> recent_{};
  int taken_ = 0;
};

// What was tried for one view.
struct ViewRecovery {
  // Since its page last loaded.
  bool reloaded_unresponsive = false;
  bool retried_load = false;
  // For good: its page is left as it is.
  bool given_up = false;
  RecoveryBound reloads;
};

struct EngineRecovery {
  bool given_up = false;
  RecoveryBound restarts;
};

// `current_engine`: the report comes from the engine now running, not from one already given up
// (every view of a dead engine reports its death).
Recovery recovery_for(EngineTrouble trouble, bool current_engine, ViewRecovery& view,
                      EngineRecovery& engine, RecoveryClock::time_point now);

enum class FailedLoad { retry, let_go, give_up };
// A load of the view's page failed: loaded once more (retry), or left failed with what waits for
// it let go, and the user told when that is past the bound (give_up).
FailedLoad after_failed_load(ViewRecovery& view, RecoveryClock::time_point now);

// The view's page loaded, or a new engine makes it anew: everything but the bound may be tried
// again.
void page_loaded(ViewRecovery& view);

// The wait before retry number `retry` (1 for the first) of making the engine; nothing once the
// retries are spent.
std::optional<std::chrono::milliseconds> engine_retry_delay(int retry);

}  // namespace skrivo::pages

#include "desktop/page_recovery.hpp"

#include <algorithm>

namespace skrivo::pages {
namespace {

constexpr std::chrono::milliseconds kFirstRetryDelay{250};
constexpr int kEngineRetries = 5;

Recovery reload_or_give_up(ViewRecovery& view, RecoveryClock::time_point now) {
  if (view.reloads.take(now)) return Recovery::reload_view;
  view.given_up = true;
  return Recovery::give_up_view;
}

}  // namespace

bool RecoveryBound::take(RecoveryClock::time_point now) {
  const auto recent = [&](RecoveryClock::time_point at) { return now - at < kRecoveryWindow; };
  const auto first = recent_.begin();
  const auto last = first + taken_;
  if (std::count_if(first, last, recent) >= kRecoveriesPerWindow) return false;
  if (taken_ < kRecoveriesPerWindow) {
    recent_[static_cast<std::size_t>(taken_++)] = now;
  } else {
    *std::min_element(first, last) = now;  // the oldest is out of the window
  }
  return true;
}

Recovery recovery_for(EngineTrouble trouble, bool current_engine, ViewRecovery& view,
                      EngineRecovery& engine, RecoveryClock::time_point now) {
  if (!current_engine || engine.given_up) return Recovery::nothing;
  switch (trouble) {
    case EngineTrouble::browser_exited:
    case EngineTrouble::view_not_made:
      if (engine.restarts.take(now)) return Recovery::restart_engine;
      engine.given_up = true;
      return Recovery::give_up_engine;
    case EngineTrouble::renderer_exited:
      // A view given up before has its page reset by the new document the engine shows: what
      // waits for it is let go again.
      if (view.given_up) return Recovery::give_up_view;
      return reload_or_give_up(view, now);
    case EngineTrouble::renderer_unresponsive:
      // The engine repeats the report while the page hangs: one reload, until it loads again.
      if (view.given_up || view.reloaded_unresponsive) return Recovery::nothing;
      view.reloaded_unresponsive = true;
      return reload_or_give_up(view, now);
    case EngineTrouble::other:
      break;
  }
  // The engine restarts its own helper processes (GPU, utilities, a frame's renderer).
  return Recovery::nothing;
}

FailedLoad after_failed_load(ViewRecovery& view, RecoveryClock::time_point now) {
  if (view.given_up || view.retried_load) return FailedLoad::let_go;
  view.retried_load = true;
  if (reload_or_give_up(view, now) == Recovery::reload_view) return FailedLoad::retry;
  return FailedLoad::give_up;
}

void page_loaded(ViewRecovery& view) {
  view.reloaded_unresponsive = false;
  view.retried_load = false;
}

std::optional<std::chrono::milliseconds> engine_retry_delay(int retry) {
  if (retry < 1 || retry > kEngineRetries) return std::nullopt;
  return kFirstRetryDelay * (1 << (retry - 1));
}

}  // namespace skrivo::pages

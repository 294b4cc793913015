#include "page_recovery.hpp"

namespace skrivo::windows_platform {

Recovery recovery_for(EngineTrouble trouble, bool current_engine, ViewRecovery& view) {
  if (!current_engine) return Recovery::nothing;
  switch (trouble) {
    case EngineTrouble::browser_exited:
      return Recovery::restart_engine;
    case EngineTrouble::renderer_exited:
      return Recovery::reload_view;
    case EngineTrouble::renderer_unresponsive:
      // The engine repeats the report while the page hangs: one reload, until it loads again.
      if (view.reloaded_unresponsive) return Recovery::nothing;
      view.reloaded_unresponsive = true;
      return Recovery::reload_view;
    case EngineTrouble::other:
      break;
  }
  // The engine restarts its own helper processes (GPU, utilities, a frame's renderer).
  return Recovery::nothing;
}

bool retry_failed_load(ViewRecovery& view) {
  if (view.retried_load) return false;
  view.retried_load = true;
  return true;
}

void page_loaded(ViewRecovery& view) { view = ViewRecovery{}; }

}  // namespace skrivo::windows_platform

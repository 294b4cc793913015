#pragma once
// The page host, the same for every web engine: which page each window shows, how an event
// reaches a page's listeners, which policy the pages are served under, and what is done when the
// engine reports trouble with a view or a page fails to load (desktop/page_recovery.hpp). Each
// engine only tells its own events in the host's terms, and does what the host asks.

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "app/window_label.hpp"
#include "desktop/page_recovery.hpp"
#include "system/desktop_hooks.hpp"

namespace skrivo::pages {

// The file of a window's page under the pages' origin: "popup.html", "settings.html",
// "panel.html".
std::string page_file(WindowLabel label);

// An event to a page's listeners as a script the engine runs in the page, with the answers that
// come with it (a JSON object text; anything else is none). Engines that post messages to the
// page use event_message (desktop/webview_messages.hpp), which carries the same.
std::string event_script(std::string_view event, std::string_view early_answers);

// The pages' security policy as served: loosened for the development server's pages
// (desktop/dev_pages.hpp), as given otherwise.
std::string page_policy(std::string_view policy, bool from_dev_server);

// What the engine does when the host asks.
struct PageEngine {
  // Loads the window's page again; false when the window has no view to load it in.
  std::function<bool(WindowLabel)> reload;
  // Lets go of the engine with every view; what it reports from then on is not for the host.
  std::function<void()> drop;
  // Makes a new engine after a drop, which loads every page anew.
  std::function<void()> start_again;
  // Tells the user that a page, or every page, was given up.
  std::function<void(const std::string&)> tell_given_up;
};

class PageHost {
 public:
  // `hooks` (kept by reference): what waits for a page is held while it loads (reset) and let go
  // once it has loaded, or will not (loaded).
  PageHost(const platform::PageHooks& hooks, PageEngine engine);

  // The window's page loaded.
  void load_finished(WindowLabel label);
  // A load of the window's page failed: retried once until it loads, or let go.
  void load_failed(WindowLabel label);
  // The engine reports trouble with the window's view. `current_engine`: the report comes from
  // the engine now running, not from one dropped before.
  void trouble(WindowLabel label, EngineTrouble trouble, bool current_engine = true);
  // No engine any more, for good: what waits for the pages is let go, and the user told `why`.
  void give_up_engine(const std::string& why);

 private:
  ViewRecovery& view(WindowLabel label) { return views_[static_cast<std::size_t>(label)]; }
  void drop_engine();

  const platform::PageHooks& hooks_;
  PageEngine engine_;
  std::array<ViewRecovery, 3> views_;
  EngineRecovery engine_recovery_;
};

}  // namespace skrivo::pages

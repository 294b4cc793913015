#pragma once
// Whether the tray icon goes to a status notifier watcher or to an XEmbed tray, from what the
// session bus has told of the watcher so far.

#include <optional>

namespace skrivo::linux_platform {

enum class ItemRegistration {
  none,     // not asked (no watcher)
  pending,  // asked, no answer yet
  accepted,
  refused,  // an error answer, or no answer at all
};

struct WatcherState {
  bool known = false;    // the bus has said whether a watcher owns its name
  bool present = false;  // one does
  // Its IsStatusNotifierHostRegistered: empty until read, and for a watcher without it.
  std::optional<bool> host_registered;
  ItemRegistration registration = ItemRegistration::none;
};

enum class TrayWay {
  undecided,  // neither icon shows yet, so that a desktop with both never sees two
  xembed,
  status_notifier,
};

// A watcher with a host, or one that cannot tell, takes the item unless it refused it; while its
// answer is awaited the XEmbed icon stays away too.
TrayWay tray_way(const WatcherState& state);

// The item is in the tray: the watcher took it and is the way chosen.
bool item_in_tray(const WatcherState& state);

}  // namespace skrivo::linux_platform

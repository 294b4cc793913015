#include "tray_host_choice.hpp"

namespace skrivo::linux_platform {

TrayWay tray_way(const WatcherState& state) {
  if (!state.known) return TrayWay::undecided;
  if (!state.present || state.host_registered == false) return TrayWay::xembed;
  if (state.registration == ItemRegistration::refused ||
      state.registration == ItemRegistration::none) {
    return TrayWay::xembed;
  }
  return TrayWay::status_notifier;
}

bool item_in_tray(const WatcherState& state) {
  return tray_way(state) == TrayWay::status_notifier &&
         state.registration == ItemRegistration::accepted;
}

}  // namespace skrivo::linux_platform

#pragma once
// Accelerator text as RegisterHotKey takes it: modifier flags and a virtual-key code.

#include <windows.h>

#include <compare>
#include <optional>
#include <string_view>

namespace skrivo::windows_platform {

struct HotkeyKeys {
  UINT modifiers = 0;  // MOD_* flags, MOD_NOREPEAT always among them
  UINT virtual_key = 0;
  // Equal accelerators spelled otherwise ("ctrl+shift+l", "CommandOrControl+Shift+L") are
  // equal keys.
  auto operator<=>(const HotkeyKeys&) const = default;
};

// Nothing when the text is no accelerator (see the core's parser for what is one).
std::optional<HotkeyKeys> hotkey_keys(std::string_view accelerator);

}  // namespace skrivo::windows_platform

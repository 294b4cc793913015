#pragma once
// Reading the selection by pressing Ctrl+C for the application in front, with the user's
// clipboard saved before and put back after.

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace skrivo::windows_platform {

inline constexpr std::chrono::milliseconds kKeysReleaseLimit{500};
inline constexpr std::chrono::milliseconds kKeysPoll{15};
inline constexpr std::chrono::milliseconds kCopyLimit{400};
inline constexpr std::chrono::milliseconds kCopyPoll{20};
inline constexpr std::chrono::milliseconds kCopiedTextPause{30};

struct SimulatedCopyHooks {
  // Runs once the copied text was read, before the clipboard is put back (tests put a newer copy
  // there).
  std::function<void()> after_text_read;
};

// The copied text, untrimmed; nothing when the clipboard could not be opened, the user copied
// something after the snapshot, the keys could not be sent or the application copied nothing
// (the clipboard is then as it was, or as the user made it).
std::optional<std::string> read_through_simulated_copy(const SimulatedCopyHooks& hooks = {});

}  // namespace skrivo::windows_platform

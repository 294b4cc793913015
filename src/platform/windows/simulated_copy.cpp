#include "simulated_copy.hpp"

#include <windows.h>

#include <array>
#include <thread>

#include "clipboard_snapshot.hpp"

namespace skrivo::windows_platform {
namespace {

using Clock = std::chrono::steady_clock;

// The keys the user may still hold from the shortcut, in the order they are looked at.
constexpr std::array<int, 5> kModifierKeys{VK_SHIFT, VK_MENU, VK_LWIN, VK_RWIN, VK_CONTROL};
constexpr WORD kKeyC = 0x43;

bool any_modifier_down() {
  for (const int key : kModifierKeys) {
    if ((GetAsyncKeyState(key) & 0x8000) != 0) return true;
  }
  return false;
}

// Until none of the modifiers is down, or the limit: a Ctrl+C sent while Shift or Alt is still held
// would reach the application as another shortcut.
void wait_for_modifiers_released() {
  const Clock::time_point end = Clock::now() + kKeysReleaseLimit;
  while (any_modifier_down() && Clock::now() < end) std::this_thread::sleep_for(kKeysPoll);
}

bool send_copy_keys() {
  std::array<INPUT, 4> inputs{};
  const std::array<std::pair<WORD, DWORD>, 4> keys{
      {{VK_CONTROL, 0}, {kKeyC, 0}, {kKeyC, KEYEVENTF_KEYUP}, {VK_CONTROL, KEYEVENTF_KEYUP}}};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    inputs[i].type = INPUT_KEYBOARD;
    inputs[i].ki.wVk = keys[i].first;
    inputs[i].ki.dwFlags = keys[i].second;
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// The new sequence number once the copy reached the clipboard; nothing when it never did.
std::optional<DWORD> wait_for_copy(DWORD before) {
  const Clock::time_point end = Clock::now() + kCopyLimit;
  for (;;) {
    const DWORD now = GetClipboardSequenceNumber();
    if (now != before) return now;
    if (Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(kCopyPoll);
  }
}

}  // namespace

std::optional<std::string> read_through_simulated_copy(const SimulatedCopyHooks& hooks) {
  std::optional<ClipboardSnapshot> snapshot = take_clipboard_snapshot();
  if (!snapshot) return std::nullopt;

  wait_for_modifiers_released();
  // A copy the user made since the snapshot would be taken for the selection and then replaced
  // by the restore: the clipboard is the user's now, and this path gives up.
  if (GetClipboardSequenceNumber() != snapshot->sequence) return std::nullopt;
  if (!send_copy_keys()) return std::nullopt;
  const std::optional<DWORD> copied = wait_for_copy(snapshot->sequence);
  if (!copied) return std::nullopt;  // nothing was copied: the clipboard is as it was
  std::this_thread::sleep_for(kCopiedTextPause);

  std::optional<ClipboardText> read = read_clipboard_text();
  if (hooks.after_text_read) hooks.after_text_read();
  // What was read is what the restore may replace; without a read, the copy's own number.
  restore_clipboard(*snapshot, read ? read->sequence : *copied);
  if (!read) return std::nullopt;
  return std::move(read->text);
}

}  // namespace skrivo::windows_platform

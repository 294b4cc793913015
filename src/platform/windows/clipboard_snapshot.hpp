#pragma once
// The user's clipboard saved before a simulated copy and put back after it. The clipboard is
// opened only for the step at hand, never held across a wait.

#include <windows.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "clipboard_calls.hpp"

namespace skrivo::windows_platform {

inline constexpr int kClipboardOpenAttempts = 10;
inline constexpr std::chrono::milliseconds kClipboardOpenPause{20};  // after each failed attempt

// OpenClipboard with `owner` (null for reading only), retried while another program holds it;
// closed on scope exit.
class OpenedClipboard {
 public:
  OpenedClipboard(ClipboardCalls& calls, HWND owner);
  ~OpenedClipboard();
  OpenedClipboard(const OpenedClipboard&) = delete;
  OpenedClipboard& operator=(const OpenedClipboard&) = delete;
  bool is_open() const { return open_; }

 private:
  ClipboardCalls& calls_;
  bool open_ = false;
};

struct ClipboardEntry {
  UINT format = 0;
  std::vector<std::byte> bytes;  // the whole global memory block
};

struct ClipboardSnapshot {
  // Every format whose data is a global memory block, in the clipboard's enumeration order.
  std::vector<ClipboardEntry> entries;
  DWORD sequence = 0;  // the sequence number while they were read
};

// Nothing when the clipboard could not be opened.
std::optional<ClipboardSnapshot> take_clipboard_snapshot(
    ClipboardCalls& calls = system_clipboard());

struct ClipboardText {
  std::optional<std::string> text;  // CF_UNICODETEXT, when there is some
  DWORD sequence = 0;               // the sequence number once the text was read
};

// Nothing when the clipboard could not be opened.
std::optional<ClipboardText> read_clipboard_text(ClipboardCalls& calls = system_clipboard());

enum class RestoreOutcome {
  restored,
  newer_copy_kept,  // the clipboard changed after `read_sequence`: the newer data wins
  not_opened,
};

// Empties the clipboard and puts the snapshot's entries back in order, marked so that clipboard
// history and monitors do not record them again; an entry that fails is skipped. Leaves the
// clipboard alone when its sequence number is no longer `read_sequence`. The clipboard is opened
// with a window of the calling thread as its owner, without which Windows refuses the data after
// emptying it.
RestoreOutcome restore_clipboard(const ClipboardSnapshot& snapshot, DWORD read_sequence,
                                 ClipboardCalls& calls = system_clipboard());

}  // namespace skrivo::windows_platform

#include "clipboard_snapshot.hpp"

#include <span>
#include <thread>

#include "capture/clipboard_rules.hpp"
#include "capture/utf16_text.hpp"
#include "message_window.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr const wchar_t* kOwnerWindowClass = L"app.skrivo.desktop.clipboard";

// A message-only window of the calling thread for the time of one restore.
class OwnerWindow {
 public:
  OwnerWindow()
      : window_(create_message_window(kOwnerWindowClass, &DefWindowProcW, L"", nullptr)) {}
  ~OwnerWindow() {
    if (window_) DestroyWindow(window_);
  }
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

// Windows' clipboard history and cloud clipboard leave data with these marks out; the restored
// data is what the user had already, and must not be recorded a second time.
void mark_as_not_for_history(ClipboardCalls& calls) {
  const DWORD zero = 0;
  const std::span<const std::byte> value(reinterpret_cast<const std::byte*>(&zero), sizeof zero);
  for (const wchar_t* name : {L"ExcludeClipboardContentFromMonitorProcessing",
                              L"CanIncludeInClipboardHistory", L"CanUploadToCloudClipboard"}) {
    if (const UINT format = RegisterClipboardFormatW(name); format != 0) calls.set(format, value);
  }
}

}  // namespace

OpenedClipboard::OpenedClipboard(ClipboardCalls& calls, HWND owner) : calls_(calls) {
  for (int attempt = 0; attempt < kClipboardOpenAttempts; ++attempt) {
    if (calls_.open(owner)) {
      open_ = true;
      return;
    }
    std::this_thread::sleep_for(kClipboardOpenPause);
  }
}

OpenedClipboard::~OpenedClipboard() {
  if (open_) calls_.close();
}

std::optional<ClipboardSnapshot> take_clipboard_snapshot(ClipboardCalls& calls) {
  OpenedClipboard clipboard(calls, nullptr);
  if (!clipboard.is_open()) return std::nullopt;
  ClipboardSnapshot snapshot;
  snapshot.sequence = calls.sequence();
  for (UINT format = calls.next_format(0); format != 0; format = calls.next_format(format)) {
    if (!clipboard_format_is_saved(format)) continue;
    if (auto bytes = calls.data(format))
      snapshot.entries.push_back(ClipboardEntry{format, std::move(*bytes)});
  }
  return snapshot;
}

std::optional<ClipboardText> read_clipboard_text(ClipboardCalls& calls) {
  OpenedClipboard clipboard(calls, nullptr);
  if (!clipboard.is_open()) return std::nullopt;
  ClipboardText out;
  const std::optional<std::vector<std::byte>> bytes = calls.data(CF_UNICODETEXT);
  // Taken after the text: a source that renders on request changes the number by answering, and
  // our own read must not pass for a newer copy.
  out.sequence = calls.sequence();
  if (!bytes) return out;
  out.text = utf16_to_utf8_lossy(clipboard_text_units(*bytes));
  return out;
}

RestoreOutcome restore_clipboard(const ClipboardSnapshot& snapshot, DWORD read_sequence,
                                 ClipboardCalls& calls) {
  const OwnerWindow owner;
  OpenedClipboard clipboard(calls, owner.get());
  if (!clipboard.is_open()) return RestoreOutcome::not_opened;
  if (calls.sequence() != read_sequence) return RestoreOutcome::newer_copy_kept;
  calls.empty();
  for (const ClipboardEntry& entry : snapshot.entries) calls.set(entry.format, entry.bytes);
  if (!snapshot.entries.empty()) mark_as_not_for_history(calls);
  return RestoreOutcome::restored;
}

}  // namespace skrivo::windows_platform

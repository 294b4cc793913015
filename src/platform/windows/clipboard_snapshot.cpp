#include "clipboard_snapshot.hpp"

#include <cstring>
#include <span>
#include <thread>

#include "capture/clipboard_rules.hpp"
#include "capture/utf16_text.hpp"

namespace skrivo::windows_platform {
namespace {

// A global memory block locked for the step at hand.
class LockedBlock {
 public:
  explicit LockedBlock(HGLOBAL block) : block_(block), data_(block ? GlobalLock(block) : nullptr) {}
  ~LockedBlock() {
    if (data_ != nullptr) GlobalUnlock(block_);
  }
  LockedBlock(const LockedBlock&) = delete;
  LockedBlock& operator=(const LockedBlock&) = delete;
  void* data() const { return data_; }

 private:
  HGLOBAL block_;
  void* data_;
};

HGLOBAL block_of(std::span<const std::byte> bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  if (block == nullptr) return nullptr;
  {
    LockedBlock locked(block);
    if (locked.data() == nullptr) {
      GlobalFree(block);
      return nullptr;
    }
    std::memcpy(locked.data(), bytes.data(), bytes.size());
  }
  return block;
}

// Sets one format; the clipboard owns the block once that succeeded.
bool set_format(UINT format, std::span<const std::byte> bytes) {
  HGLOBAL block = block_of(bytes);
  if (block == nullptr) return false;
  if (SetClipboardData(format, block) == nullptr) {
    GlobalFree(block);
    return false;
  }
  return true;
}

// Windows' clipboard history and cloud clipboard leave data with these marks out; the restored
// data is what the user had already, and must not be recorded a second time.
void mark_as_not_for_history() {
  const DWORD zero = 0;
  const std::span<const std::byte> value(reinterpret_cast<const std::byte*>(&zero), sizeof zero);
  for (const wchar_t* name : {L"ExcludeClipboardContentFromMonitorProcessing", L"CanIncludeInClipboardHistory",
                              L"CanUploadToCloudClipboard"}) {
    if (const UINT format = RegisterClipboardFormatW(name); format != 0) set_format(format, value);
  }
}

}  // namespace

OpenedClipboard::OpenedClipboard() {
  for (int attempt = 0; attempt < kClipboardOpenAttempts; ++attempt) {
    if (OpenClipboard(nullptr)) {
      open_ = true;
      return;
    }
    std::this_thread::sleep_for(kClipboardOpenPause);
  }
}

OpenedClipboard::~OpenedClipboard() {
  if (open_) CloseClipboard();
}

std::optional<ClipboardSnapshot> take_clipboard_snapshot() {
  OpenedClipboard clipboard;
  if (!clipboard.is_open()) return std::nullopt;
  ClipboardSnapshot snapshot;
  for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
    if (!clipboard_format_is_saved(format)) continue;
    HANDLE data = GetClipboardData(format);
    if (data == nullptr) continue;
    const SIZE_T size = GlobalSize(data);
    LockedBlock locked(data);
    if (size == 0 || locked.data() == nullptr) continue;
    const auto* bytes = static_cast<const std::byte*>(locked.data());
    snapshot.push_back(ClipboardEntry{format, std::vector<std::byte>(bytes, bytes + size)});
  }
  return snapshot;
}

std::optional<ClipboardText> read_clipboard_text() {
  OpenedClipboard clipboard;
  if (!clipboard.is_open()) return std::nullopt;
  ClipboardText out;
  out.sequence = GetClipboardSequenceNumber();
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  if (data == nullptr) return out;
  const SIZE_T size = GlobalSize(data);
  LockedBlock locked(data);
  if (locked.data() == nullptr) return out;
  const std::u16string units =
      clipboard_text_units(std::span(static_cast<const std::byte*>(locked.data()), size));
  out.text = utf16_to_utf8_lossy(units);
  return out;
}

RestoreOutcome restore_clipboard(const ClipboardSnapshot& snapshot, DWORD read_sequence) {
  OpenedClipboard clipboard;
  if (!clipboard.is_open()) return RestoreOutcome::not_opened;
  if (GetClipboardSequenceNumber() != read_sequence) return RestoreOutcome::newer_copy_kept;
  EmptyClipboard();
  for (const ClipboardEntry& entry : snapshot) set_format(entry.format, entry.bytes);
  if (!snapshot.empty()) mark_as_not_for_history();
  return RestoreOutcome::restored;
}

}  // namespace skrivo::windows_platform

#pragma once
// The clipboard calls that the snapshot, the read and the restore make, behind an interface so
// that their order is tested over a fake; system_clipboard() makes them on Windows.

#include <windows.h>

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace skrivo::windows_platform {

class ClipboardCalls {
 public:
  virtual ~ClipboardCalls() = default;
  virtual bool open(HWND owner) = 0;         // OpenClipboard
  virtual void close() = 0;                  // CloseClipboard
  virtual DWORD sequence() = 0;              // GetClipboardSequenceNumber
  virtual UINT next_format(UINT after) = 0;  // EnumClipboardFormats
  // GetClipboardData's global memory block, copied whole; nothing when there is none (or it is
  // empty). Asking may have the source render the format then and there.
  virtual std::optional<std::vector<std::byte>> data(UINT format) = 0;
  virtual bool empty() = 0;  // EmptyClipboard: the opener's window becomes the owner
  // SetClipboardData with a new block of `bytes`; the clipboard owns it once this succeeded.
  virtual bool set(UINT format, std::span<const std::byte> bytes) = 0;
};

ClipboardCalls& system_clipboard();

}  // namespace skrivo::windows_platform

#include "clipboard_calls.hpp"

#include <cstring>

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

class SystemClipboard final : public ClipboardCalls {
 public:
  bool open(HWND owner) override { return OpenClipboard(owner) != FALSE; }
  void close() override { CloseClipboard(); }
  DWORD sequence() override { return GetClipboardSequenceNumber(); }
  UINT next_format(UINT after) override { return EnumClipboardFormats(after); }

  std::optional<std::vector<std::byte>> data(UINT format) override {
    HANDLE block = GetClipboardData(format);
    if (block == nullptr) return std::nullopt;
    const SIZE_T size = GlobalSize(block);
    LockedBlock locked(block);
    if (size == 0 || locked.data() == nullptr) return std::nullopt;
    const auto* bytes = static_cast<const std::byte*>(locked.data());
    return std::vector<std::byte>(bytes, bytes + size);
  }

  bool empty() override { return EmptyClipboard() != FALSE; }

  bool set(UINT format, std::span<const std::byte> bytes) override {
    HGLOBAL block = block_of(bytes);
    if (block == nullptr) return false;
    if (SetClipboardData(format, block) == nullptr) {
      GlobalFree(block);
      return false;
    }
    return true;
  }
};

}  // namespace

ClipboardCalls& system_clipboard() {
  static SystemClipboard calls;
  return calls;
}

}  // namespace skrivo::windows_platform

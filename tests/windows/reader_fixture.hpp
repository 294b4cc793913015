#pragma once
// The fixture application of the selection reader's tests, started in front, and the clipboard
// as the tests set and read it.

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "run_key_login_item.hpp"

namespace skrivo::windows_testing {

class ReaderFixture {
 public:
  // Starts `program` (beside the test program) with `arguments` after its ready event; check
  // in_front().
  ReaderFixture(const std::wstring& program, const std::wstring& arguments) {
    const std::wstring event_name = L"skrivo-fixture-ready-" +
                                    std::to_wstring(GetCurrentProcessId()) + L"-" +
                                    std::to_wstring(GetTickCount64());
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
    const auto path = windows_platform::current_executable().parent_path() / program;
    std::wstring command = L"\"" + path.native() + L"\" " + event_name + L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (ready != nullptr && CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                           nullptr, nullptr, &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
      process_id_ = info.dwProcessId;
      HANDLE both[2] = {ready, process_};
      // A guard against a hung fixture, not a measurement.
      if (WaitForMultipleObjects(2, both, FALSE, 20'000) == WAIT_OBJECT_0)
        in_front_ = wait_in_front();
    }
    if (ready != nullptr) CloseHandle(ready);
  }
  ~ReaderFixture() {
    if (process_ == nullptr) return;
    TerminateProcess(process_, 0);
    WaitForSingleObject(process_, 5'000);
    CloseHandle(process_);
  }
  ReaderFixture(const ReaderFixture&) = delete;
  ReaderFixture& operator=(const ReaderFixture&) = delete;

  bool in_front() const { return in_front_; }

 private:
  bool wait_in_front() const {
    for (int i = 0; i < 200; ++i) {
      DWORD owner = 0;
      if (HWND front = GetForegroundWindow()) GetWindowThreadProcessId(front, &owner);
      if (owner == process_id_) return true;
      Sleep(10);
    }
    return false;
  }

  HANDLE process_ = nullptr;
  DWORD process_id_ = 0;
  bool in_front_ = false;
};

struct Format {
  UINT format;
  std::vector<std::byte> bytes;
};

inline std::vector<std::byte> bytes_of(std::wstring_view text) {
  std::vector<std::byte> out((text.size() + 1) * sizeof(wchar_t));
  std::memcpy(out.data(), text.data(), text.size() * sizeof(wchar_t));
  return out;
}

class TestClipboard {
 public:
  TestClipboard() {
    for (int i = 0; i < 50 && !open_; ++i) {
      open_ = OpenClipboard(nullptr) != 0;
      if (!open_) Sleep(20);
    }
  }
  ~TestClipboard() {
    if (open_) CloseClipboard();
  }
  TestClipboard(const TestClipboard&) = delete;
  TestClipboard& operator=(const TestClipboard&) = delete;
  bool is_open() const { return open_; }

  bool put(const std::vector<Format>& formats) {
    if (!open_ || !EmptyClipboard()) return false;
    for (const Format& f : formats) {
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, f.bytes.size());
      if (block == nullptr) return false;
      std::memcpy(GlobalLock(block), f.bytes.data(), f.bytes.size());
      GlobalUnlock(block);
      if (SetClipboardData(f.format, block) == nullptr) return false;
    }
    return true;
  }

  std::optional<std::vector<std::byte>> read(UINT format) const {
    HANDLE data = open_ ? GetClipboardData(format) : nullptr;
    if (data == nullptr) return std::nullopt;
    const auto* begin = static_cast<const std::byte*>(GlobalLock(data));
    if (begin == nullptr) return std::nullopt;
    std::vector<std::byte> out(begin, begin + GlobalSize(data));
    GlobalUnlock(data);
    return out;
  }

  std::vector<UINT> formats() const {
    std::vector<UINT> out;
    for (UINT f = EnumClipboardFormats(0); open_ && f != 0; f = EnumClipboardFormats(f))
      out.push_back(f);
    return out;
  }

 private:
  bool open_ = false;
};

}  // namespace skrivo::windows_testing

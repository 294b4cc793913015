#pragma once
// Starts the probe program beside the test program, and waits for it while this thread's
// messages keep flowing (a test's own windows must answer while it waits).

#include <windows.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "run_key_login_item.hpp"

namespace skrivo::windows_testing {

class ChildProcess {
 public:
  // Runs skrivo_windows_probe.exe with `arguments`; check started().
  explicit ChildProcess(const std::wstring& arguments) {
    const auto probe =
        windows_platform::current_executable().parent_path() / L"skrivo_windows_probe.exe";
    std::wstring command = L"\"" + probe.native() + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(probe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
  }
  ~ChildProcess() {
    if (!process_) return;
    if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
    CloseHandle(process_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return process_ != nullptr; }
  HANDLE handle() const { return process_; }

  // The exit code once it has ended; nothing if it still runs after `guard_ms` (a guard
  // against a hung probe, not a measurement).
  std::optional<DWORD> wait(DWORD guard_ms = 60'000) {
    if (!wait_for(process_, {}, guard_ms)) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  // Until `object` (if any) is signalled and `done` (if any) is true, dispatching this thread's
  // messages meanwhile; false after `guard_ms`.
  static bool wait_for(HANDLE object, const std::function<bool()>& done = {},
                       DWORD guard_ms = 60'000) {
    const ULONGLONG end = GetTickCount64() + guard_ms;
    for (;;) {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      const bool signalled = !object || WaitForSingleObject(object, 0) == WAIT_OBJECT_0;
      if (signalled && (!done || done())) return true;
      const ULONGLONG now = GetTickCount64();
      if (now >= end) return false;
      // Wakes for a message or the object, and looks at `done` again at least every 50 ms.
      const DWORD pause = static_cast<DWORD>(std::min<ULONGLONG>(end - now, 50));
      MsgWaitForMultipleObjects(signalled ? 0 : 1, &object, FALSE, pause, QS_ALLINPUT);
    }
  }

 private:
  HANDLE process_ = nullptr;
};

}  // namespace skrivo::windows_testing

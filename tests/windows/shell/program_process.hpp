#pragma once
// A copy of the program started by a test: its standard output and error go to files the test
// reads, and its windows are found among all windows by the process they belong to.

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "child_process.hpp"
#include "run_key_login_item.hpp"

namespace skrivo::windows_testing {

class ProgramProcess {
 public:
  // Starts `program` (a file beside the test program).
  explicit ProgramProcess(const std::wstring& program) {
    const auto folder = windows_platform::current_executable().parent_path();
    const auto path = folder / program;
    static int serial = 0;
    const std::wstring stem = L"skrivo-shell-test-" + std::to_wstring(GetCurrentProcessId()) +
                              L"-" + std::to_wstring(++serial);
    out_path_ = std::filesystem::temp_directory_path() / (stem + L".out");
    err_path_ = std::filesystem::temp_directory_path() / (stem + L".err");
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out = CreateFileW(out_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE err = CreateFileW(err_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::wstring command = L"\"" + path.native() + L"\"";
    PROCESS_INFORMATION info{};
    if (CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                       &startup, &info)) {
      CloseHandle(info.hThread);
      process_ = info.hProcess;
      id_ = info.dwProcessId;
    }
    CloseHandle(out);
    CloseHandle(err);
  }
  ~ProgramProcess() {
    if (process_) {
      if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) TerminateProcess(process_, 99);
      WaitForSingleObject(process_, 10'000);
      CloseHandle(process_);
    }
    std::error_code ignored;
    std::filesystem::remove(out_path_, ignored);
    std::filesystem::remove(err_path_, ignored);
  }
  ProgramProcess(const ProgramProcess&) = delete;
  ProgramProcess& operator=(const ProgramProcess&) = delete;

  bool started() const { return process_ != nullptr; }

  // The exit code once it has ended; nothing if it still runs after `guard_ms`.
  std::optional<DWORD> wait(DWORD guard_ms = 30'000) {
    if (!ChildProcess::wait_for(process_, {}, guard_ms)) return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    return code;
  }

  // A top-level window of this process with the class `class_name`; null when there is none.
  HWND find_window(const wchar_t* class_name) const {
    struct Search {
      DWORD process;
      const wchar_t* class_name;
      HWND found;
    } search{id_, class_name, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto& wanted = *reinterpret_cast<Search*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[64] = {};
          GetClassNameW(window, name, 64);
          if (owner == wanted.process && std::wstring_view(name) == wanted.class_name) {
            wanted.found = window;
            return FALSE;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // How many message boxes this process shows now.
  int message_boxes() const {
    struct Count {
      DWORD process;
      int boxes;
    } count{id_, 0};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
          auto& counted = *reinterpret_cast<Count*>(data);
          DWORD owner = 0;
          GetWindowThreadProcessId(window, &owner);
          wchar_t name[16] = {};
          GetClassNameW(window, name, 16);
          if (owner == counted.process && std::wstring_view(name) == L"#32770" &&
              IsWindowVisible(window)) {
            ++counted.boxes;
          }
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.boxes;
  }

  // Waits (messages flowing) until `done`; false after `guard_ms`.
  static bool until(const std::function<bool()>& done, DWORD guard_ms = 20'000) {
    return ChildProcess::wait_for(nullptr, done, guard_ms);
  }

  std::string output() const { return read(out_path_); }
  std::string errors() const { return read(err_path_); }

 private:
  static std::string read(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }

  HANDLE process_ = nullptr;
  DWORD id_ = 0;
  std::filesystem::path out_path_;
  std::filesystem::path err_path_;
};

}  // namespace skrivo::windows_testing

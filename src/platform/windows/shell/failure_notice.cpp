#include "failure_notice.hpp"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "local_data_folder.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

// Whether this process's window station is one a user sees (not a service's).
bool interactive_desktop() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
    return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void append_to_log(const std::string& message) {
  const std::filesystem::path folder = local_data_folder(LocalDataRoot::create_if_missing);
  if (!folder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char stamp[32] = {};
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02uZ ", unsigned{now.wYear},
                  unsigned{now.wMonth}, unsigned{now.wDay}, unsigned{now.wHour},
                  unsigned{now.wMinute}, unsigned{now.wSecond});
    std::ofstream(folder / L"skrivo-errors.log", std::ios::app) << stamp << message << "\n";
  }
}

// Shows `message` and returns once the user closed it.
void show(const std::string& message, bool fatal) {
  if (!interactive_desktop()) {
    append_to_log(message);
    return;
  }
  const std::string heading =
      fatal ? "Skrivo could not go on and has to close." : "Skrivo ran into trouble.";
  const auto text = to_wide(heading + "\n\n" + message);
  const auto plain = to_wide(heading);
  MessageBoxW(nullptr,
              text    ? text->c_str()
              : plain ? plain->c_str()
                      : L"Skrivo",
              L"Skrivo", MB_OK | (fatal ? MB_ICONERROR : MB_ICONWARNING) | MB_SETFOREGROUND);
}

struct Notice {
  std::string message;
  bool fatal = false;
  HANDLE closed = nullptr;  // set once the user closed it, when given
};

DWORD WINAPI show_notice(void* data) {
  const std::unique_ptr<Notice> notice(static_cast<Notice*>(data));
  show(notice->message, notice->fatal);
  if (notice->closed) SetEvent(notice->closed);
  return 0;
}

// Shows the notice on a thread of its own; false when no thread could be made.
bool show_apart(const std::string& message, bool fatal, HANDLE closed) {
  auto notice = std::make_unique<Notice>(Notice{message, fatal, closed});
  HANDLE thread = CreateThread(nullptr, 0, &show_notice, notice.get(), 0, nullptr);
  if (!thread) return false;
  notice.release();
  CloseHandle(thread);
  return true;
}

void wait_answering_sent_messages(HANDLE done) {
  for (;;) {
    if (MsgWaitForMultipleObjects(1, &done, FALSE, INFINITE, QS_SENDMESSAGE) != WAIT_OBJECT_0 + 1)
      return;
    MSG sent;
    PeekMessageW(&sent, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

void tell_fatal_failure(const std::string& message) {
  static std::atomic<bool> told{false};
  // Manual reset: every caller, the first and any later one, waits for the same box.
  static HANDLE closed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!told.exchange(true)) {
    if (!closed || !show_apart(message, true, closed)) {
      show(message, true);
      if (closed) SetEvent(closed);
      return;
    }
  }
  if (closed) wait_answering_sent_messages(closed);
}

void tell_failure(const std::string& message) {
  if (!show_apart(message, false, nullptr)) append_to_log(message);
}

}  // namespace skrivo::windows_platform

#include "failure_notice.hpp"

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "local_data_folder.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

// Whether this process's window station is one a user sees (not a service's).
bool interactive_desktop() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (!station || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) return false;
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
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02uT%02u:%02u:%02uZ ", unsigned{now.wYear}, unsigned{now.wMonth},
                  unsigned{now.wDay}, unsigned{now.wHour}, unsigned{now.wMinute}, unsigned{now.wSecond});
    std::ofstream(folder / L"skrivo-errors.log", std::ios::app) << stamp << message << "\n";
  }
}

}  // namespace

void tell_fatal_failure(const std::string& message) {
  if (!interactive_desktop()) {
    append_to_log(message);
    return;
  }
  const auto text = to_wide("Skrivo could not go on and has to close.\n\n" + message);
  MessageBoxW(nullptr, text ? text->c_str() : L"Skrivo could not go on and has to close.", L"Skrivo",
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace skrivo::windows_platform

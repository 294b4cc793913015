#pragma once
// The display name of a running application: its desktop entry's Name, else its file name.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace skrivo::platform {

// The folders that hold desktop entries, most important first: $XDG_DATA_HOME/applications
// (default ~/.local/share), then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
std::vector<std::filesystem::path> desktop_entry_folders();

// The two strings of a window's WM_CLASS: the instance ("chromium") and the class ("Chromium").
struct WindowClass {
  std::string instance;
  std::string name;
};

// The Name of the application entry that belongs to the window, as the desktop's menu names it:
// first an entry whose StartupWMClass is the window's class or instance, then one whose file name
// is (ignoring case), then one whose Exec (or TryExec) program is the executable — programs
// started through a wrapper script match only by class. Else the executable's file name without
// its extension; nothing for an empty path. Bytes that are not UTF-8, in a file name or an entry,
// come out as U+FFFD.
std::optional<std::string> application_name(const WindowClass& window,
                                            const std::filesystem::path& executable,
                                            const std::vector<std::filesystem::path>& folders);
inline std::optional<std::string> application_name(
    const std::filesystem::path& executable, const std::vector<std::filesystem::path>& folders) {
  return application_name(WindowClass{}, executable, folders);
}

// The same for a window's process, through /proc/PID/exe; nothing when it cannot be read.
std::optional<std::string> application_name_of_process(int pid, const WindowClass& window = {});

}  // namespace skrivo::platform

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

// The Name of the first application entry whose Exec (or TryExec) program is the executable,
// else the executable's file name without its extension; nothing for an empty path.
std::optional<std::string> application_name(const std::filesystem::path& executable,
                                             const std::vector<std::filesystem::path>& folders);

// The same for a process, through /proc/PID/exe; nothing when the process cannot be read.
std::optional<std::string> application_name_of_process(int pid);

}  // namespace skrivo::platform

#pragma once
// The display name of the application whose window is in front.

#include <windows.h>

#include <optional>
#include <string>

namespace skrivo::windows_platform {

inline constexpr DWORD kImagePathUnits = 1024;

// The owner of the foreground window, named; nothing for this process's own windows, a process
// that cannot be opened for query, or an image path longer than the buffer.
std::optional<std::string> read_app_name();

// The name of an executable: its version resource's FileDescription (first translation), else
// its file name without the last extension.
std::optional<std::string> app_name_of_image(const std::wstring& image_path);

}  // namespace skrivo::windows_platform

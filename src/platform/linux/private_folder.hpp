#pragma once
// A folder in a place every user may write to (the temporary folder) that only this user may
// enter, so that nobody else can put a file where the program's belongs or read what it keeps.

#include <filesystem>

#include "util/result.hpp"

namespace skrivo::linux_platform {

// Makes the folder with mode 0700 when it does not exist. An existing one must be a folder (not
// a link) of this user with mode 0700; else a text that names the folder and what is wrong.
Status ensure_private_folder(const std::filesystem::path& folder);

}  // namespace skrivo::linux_platform

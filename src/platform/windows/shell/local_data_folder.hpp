#pragma once
// The program's folder under LocalAppData (app.skrivo.desktop): the web engine's data and the
// error log live there, and an uninstall removes it.

#include <filesystem>

namespace skrivo::windows_platform {

enum class LocalDataRoot { create_if_missing, as_is };

// Empty when the system names no LocalAppData folder. `create_if_missing` has the system make
// LocalAppData itself (not the program's folder) when it does not exist yet.
std::filesystem::path local_data_folder(LocalDataRoot root);

}  // namespace skrivo::windows_platform

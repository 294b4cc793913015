#pragma once
// What the uninstall takes away besides the program's files (the installer runs
// `skrivo.exe --forget-this-computer` for it): the session in the Credential Manager, so that no
// refresh token outlives the program, and the program's folder under LocalAppData, which holds the
// web engine's data and the error log. The settings in RoamingAppData are the user's and stay.

#include <string_view>

#include "app/build_config.hpp"

namespace skrivo::windows_platform {

inline constexpr std::wstring_view kForgetThisComputerSwitch = L"--forget-this-computer";

// Removes both and answers the exit code: 0 when neither is left (nothing there counts as done),
// 1 otherwise, with what is left on the standard error stream.
int forget_this_computer(const BuildConfig& config);

}  // namespace skrivo::windows_platform

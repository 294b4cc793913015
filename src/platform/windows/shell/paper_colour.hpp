#pragma once
// The colour under the pages, in the theme the user chose for applications: what the windows and
// the engine show before a page draws, so that nothing flashes white in the dark.

#include <windows.h>

#include <string>

#include "desktop/window_looks.hpp"

namespace skrivo::windows_platform {

// Whether the user chose the dark theme for applications (none chosen: the light one).
bool dark_theme_chosen();

PageColour paper_colour();

// The colour as WEBVIEW2_DEFAULT_BACKGROUND_COLOR takes it: opaque, "FFRRGGBB".
std::wstring engine_background_value(const PageColour& colour);

}  // namespace skrivo::windows_platform

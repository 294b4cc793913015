#pragma once
// Which windows are terminals, by their window class. Ctrl+C in a terminal is not a copy: it
// interrupts the job that runs there, so no reader sends the copy keystroke to one.

#include <string_view>

namespace skrivo {

enum class WindowSystem { x11, windows };

// True when `window_class` names a terminal's window: on X11 either string of WM_CLASS (the
// instance or the class), on Windows the class of the top-level window. Compared ignoring ASCII
// case, as both systems' class names are written in varying case by different versions.
bool is_terminal_window(WindowSystem system, std::string_view window_class);

}  // namespace skrivo

// Which windows never get the simulated copy: terminals, where Ctrl+C interrupts the running job.
#include "capture/terminal_windows.hpp"

#include <gtest/gtest.h>

namespace skrivo {
namespace {

TEST(TerminalWindows, KnowsTheTerminalsOfEachWindowSystemByClass) {
  struct Case {
    WindowSystem system;
    const char* window_class;
    bool terminal;
  };
  const Case cases[] = {
      // WM_CLASS strings as the terminals set them (instance or class).
      {WindowSystem::x11, "XTerm", true},
      {WindowSystem::x11, "xterm", true},
      {WindowSystem::x11, "URxvt", true},
      {WindowSystem::x11, "gnome-terminal-server", true},
      {WindowSystem::x11, "Gnome-terminal", true},
      {WindowSystem::x11, "konsole", true},
      {WindowSystem::x11, "Xfce4-terminal", true},
      {WindowSystem::x11, "kitty", true},
      {WindowSystem::x11, "Alacritty", true},
      {WindowSystem::x11, "foot", true},
      {WindowSystem::x11, "Tilix", true},
      {WindowSystem::x11, "Terminator", true},
      {WindowSystem::x11, "st-256color", true},
      {WindowSystem::x11, "org.wezfurlong.wezterm", true},
      {WindowSystem::x11, "Mate-terminal", true},
      {WindowSystem::x11, "kgx", true},
      {WindowSystem::x11, "Ptyxis", true},
      // Applications where Ctrl+C copies, and near misses.
      {WindowSystem::x11, "Gedit", false},
      {WindowSystem::x11, "firefox", false},
      {WindowSystem::x11, "libreoffice-writer", false},
      {WindowSystem::x11, "XTerm ", false},
      {WindowSystem::x11, "xterm-like", false},
      {WindowSystem::x11, "", false},
      // A Windows class is not looked up among X11's, nor the other way round.
      {WindowSystem::x11, "ConsoleWindowClass", false},
      {WindowSystem::windows, "ConsoleWindowClass", true},
      {WindowSystem::windows, "CASCADIA_HOSTING_WINDOW_CLASS", true},
      {WindowSystem::windows, "mintty", true},
      {WindowSystem::windows, "VirtualConsoleClass", true},
      {WindowSystem::windows, "PuTTY", true},
      {WindowSystem::windows, "Notepad", false},
      {WindowSystem::windows, "Chrome_WidgetWin_1", false},
      {WindowSystem::windows, "XTerm", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_terminal_window(c.system, c.window_class), c.terminal)
        << c.window_class << (c.system == WindowSystem::x11 ? " on X11" : " on Windows");
  }
}

}  // namespace
}  // namespace skrivo

#include "capture/terminal_windows.hpp"

#include <algorithm>
#include <iterator>

namespace skrivo {
namespace {

// WM_CLASS strings of terminal emulators; each one's instance and class are listed when they
// differ by more than case.
constexpr std::string_view kX11Terminals[] = {"xterm",
                                              "uxterm",
                                              "rxvt",
                                              "urxvt",
                                              "rxvt-unicode",
                                              "aterm",
                                              "eterm",
                                              "mlterm",
                                              "gnome-terminal",
                                              "gnome-terminal-server",
                                              "konsole",
                                              "org.kde.konsole",
                                              "yakuake",
                                              "xfce4-terminal",
                                              "mate-terminal",
                                              "lxterminal",
                                              "qterminal",
                                              "terminology",
                                              "sakura",
                                              "kitty",
                                              "alacritty",
                                              "foot",
                                              "footclient",
                                              "tilix",
                                              "com.gexperts.tilix",
                                              "terminator",
                                              "st",
                                              "st-256color",
                                              "wezterm",
                                              "org.wezfurlong.wezterm",
                                              "guake",
                                              "tilda",
                                              "deepin-terminal",
                                              "io.elementary.terminal",
                                              "pantheon-terminal",
                                              "ptyxis",
                                              "org.gnome.ptyxis",
                                              "kgx",
                                              "org.gnome.console",
                                              "roxterm",
                                              "termite",
                                              "cool-retro-term",
                                              "zutty",
                                              "contour",
                                              "ghostty",
                                              "com.mitchellh.ghostty",
                                              "com.raggesilver.blackbox"};

// Window classes of the consoles on Windows.
constexpr std::string_view kWindowsTerminals[] = {
    "ConsoleWindowClass",             // the console host (cmd, PowerShell, any console program)
    "CASCADIA_HOSTING_WINDOW_CLASS",  // Windows Terminal
    "mintty",                         // Git Bash, MSYS2, Cygwin
    "VirtualConsoleClass",            // ConEmu (and Cmder)
    // PuTTY runs no local job, but it sends Ctrl+C to the remote shell as ^C, which interrupts
    // the job there just the same; it copies by selecting, so the keystroke would gain nothing.
    "PuTTY",
};

bool same_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    return lower(x) == lower(y);
  });
}

}  // namespace

bool is_terminal_window(WindowSystem system, std::string_view window_class) {
  const auto matches = [window_class](std::string_view known) {
    return same_ignoring_ascii_case(known, window_class);
  };
  if (system == WindowSystem::x11)
    return std::any_of(std::begin(kX11Terminals), std::end(kX11Terminals), matches);
  return std::any_of(std::begin(kWindowsTerminals), std::end(kWindowsTerminals), matches);
}

}  // namespace skrivo

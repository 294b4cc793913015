// The tray icon in this process against the tray host under Wine: the taskbar's announcement
// while the host still holds the icon, the same after the host lost it, and the removal that
// every way out of the program calls.

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include "tray_icon.hpp"

namespace skrivo::windows_platform {
namespace {

// The icon's window of this process (the program tests' own copies live in other processes).
HWND own_tray_window() {
  for (HWND window = FindWindowExW(nullptr, nullptr, kTrayWindowClass, nullptr); window;
       window = FindWindowExW(nullptr, window, kTrayWindowClass, nullptr)) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId()) return window;
  }
  return nullptr;
}

bool host_knows(HWND window) {
  NOTIFYICONDATAW known{};
  known.cbSize = sizeof known;
  known.hWnd = window;
  known.uID = 1;
  return Shell_NotifyIconW(NIM_MODIFY, &known) != FALSE;
}

TEST(TrayIcon, StaysInTheTrayAcrossTheTaskbarsAnnouncementsAndLeavesBeforeExit) {
  int taken = 0;
  TrayActions actions;
  actions.in_tray = [&taken] { ++taken; };
  auto tray = TrayIcon::create(actions);
  ASSERT_TRUE(tray) << tray.error();
  HWND window = own_tray_window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(host_knows(window)) << "no tray host";
  ASSERT_EQ(taken, 1);
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");

  // After a scale change or a remote-desktop reconnect the host announces itself while it still
  // holds the icon; the icon stays, and in the tray as far as the program knows (the panel goes
  // by the icon's rectangle, not the pointer).
  SendMessageW(window, taskbar_created, 0, 0);
  EXPECT_TRUE(host_knows(window));
  EXPECT_EQ(taken, 2) << "the icon counts as out of the tray after the announcement";

  // A restarted host has lost it: it is added anew.
  NOTIFYICONDATAW gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = window;
  gone.uID = 1;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
  SendMessageW(window, taskbar_created, 0, 0);
  EXPECT_TRUE(host_knows(window));
  EXPECT_EQ(taken, 3);

  // What the program's exits call before std::_Exit, where no destructor runs.
  remove_tray_icons_before_exit();
  EXPECT_FALSE(host_knows(window));
}

}  // namespace
}  // namespace skrivo::windows_platform

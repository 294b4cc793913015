// The program under Wine with fake page views: its tray icon, the panel from the tray, the menu,
// the shortcut's card, focus loss, Alt+F4 on settings, a second start and Quit. And the real
// program, which under Wine finds no WebView2 runtime and says so.

#include <windows.h>

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cmath>
#include <string_view>
#include <vector>

#include "key_presses.hpp"
#include "program_process.hpp"
#include "tray_icon.hpp"
#include "tray/tray_menu.hpp"
#include "tray_rules.hpp"
#include "window_visible.hpp"

namespace skrivo::windows_testing {
namespace {

using windows_platform::kTrayNotification;
using windows_platform::kTrayWindowClass;

RECT rect_of(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return rect;
}

// What the shell sends for a left click on the icon (version 4: the point in wParam).
void click_icon(HWND tray, POINT at) {
  PostMessageW(tray, kTrayNotification, MAKEWPARAM(at.x, at.y), MAKELPARAM(WM_LBUTTONUP, 1));
}

void choose(HWND tray, TrayCommand command) {
  PostMessageW(tray, WM_COMMAND, MAKEWPARAM(tray_menu_id(command), 0), 0);
}

// Opens the tray menu as the system does for a right click on the icon (version 4:
// WM_CONTEXTMENU, the point in wParam); true once the menu is up.
bool open_tray_menu(HWND tray, POINT at) {
  PostMessageW(tray, kTrayNotification, MAKEWPARAM(at.x, at.y), MAKELPARAM(WM_CONTEXTMENU, 1));
  // #32768 is the system's class of popup menus; one that closed may linger hidden.
  return ProgramProcess::until([] {
    HWND found = nullptr;
    while ((found = FindWindowExW(nullptr, found, L"#32768", nullptr)) != nullptr) {
      if (visible(found)) return true;
    }
    return false;
  });
}

// Chooses from the open menu with the keyboard, as a user would: `downs` times Down, then Enter.
void choose_with_keys(int downs) {
  for (int i = 0; i < downs; ++i) press_keys({VK_DOWN});
  press_keys({VK_RETURN});
}

// Started, with its tray window and (a first start, or no account) its settings window up.
struct RunningProgram {
  ProgramProcess process{L"skrivo_fake_pages.exe"};
  HWND tray = nullptr;
  HWND settings = nullptr;
  HWND panel = nullptr;
  HWND card = nullptr;

  bool start() {
    if (!process.started()) return false;
    const bool up = ProgramProcess::until([this] {
      tray = process.find_window(kTrayWindowClass);
      settings = process.find_window(L"Skrivo.settings");
      panel = process.find_window(L"Skrivo.panel");
      card = process.find_window(L"Skrivo.popup");
      return tray && panel && card && visible(settings);
    });
    return up;
  }
};

TEST(ShellProgram, TrayPanelMenuShortcutFocusAndQuit) {
  RunningProgram program;
  ASSERT_TRUE(program.start()) << program.process.errors();

  // The icon is in the tray host: the shell knows it by the program's window and id.
  NOTIFYICONDATAW known{};
  known.cbSize = sizeof known;
  known.hWnd = program.tray;
  known.uID = 1;
  EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &known)) << "the tray host has no icon of the program";

  // Alt+F4 on the settings window hides it; the program keeps running.
  SetForegroundWindow(program.settings);
  ASSERT_TRUE(ProgramProcess::until([&] { return GetForegroundWindow() == program.settings; }));
  press_keys({VK_MENU, VK_F4});
  ASSERT_TRUE(ProgramProcess::until([&] { return !visible(program.settings); }));
  EXPECT_FALSE(program.process.wait(300)) << "closing the settings window ended the program";

  // A left click shows the panel beside the icon (Wine cannot tell the icon's place: the
  // pointer's), inside the work area; a second click hides it.
  POINT pointer{1100, 1000};
  SetCursorPos(pointer.x, pointer.y);
  click_icon(program.tray, pointer);
  ASSERT_TRUE(ProgramProcess::until([&] { return visible(program.panel); }));
  const RECT panel = rect_of(program.panel);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor);
  EXPECT_EQ(panel.right - panel.left, 340);
  EXPECT_GE(panel.left, monitor.rcWork.left);
  EXPECT_LE(panel.right, monitor.rcWork.right);
  EXPECT_LE(panel.bottom, monitor.rcWork.bottom - 6);  // above the icon at the bottom edge
  EXPECT_LE(std::abs((panel.left + panel.right) / 2 - pointer.x), 170);
  EXPECT_TRUE(ProgramProcess::until([&] {
    return program.process.output().find("event panel panel:open") != std::string::npos;
  }));
  EXPECT_EQ(GetWindowLongPtrW(program.panel, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  Sleep(350);  // past the pause after a hide, so the next click is a plain toggle
  click_icon(program.tray, pointer);
  ASSERT_TRUE(ProgramProcess::until([&] { return !visible(program.panel); }));

  // The menu a right click opens, chosen from with the keys: Settings… shows the settings window
  // again.
  ASSERT_TRUE(open_tray_menu(program.tray, pointer)) << "no menu opened";
  choose_with_keys(2);
  ASSERT_TRUE(ProgramProcess::until([&] { return visible(program.settings); }));

  // The shortcut (Wine delivers hot keys only while one of its windows is in front) opens the
  // card by the pointer, borderless, on top and off the taskbar; taking the focus away hides it.
  SetForegroundWindow(program.settings);
  ASSERT_TRUE(ProgramProcess::until([&] { return GetForegroundWindow() == program.settings; }));
  pointer = POINT{300, 200};
  SetCursorPos(pointer.x, pointer.y);
  press_keys({VK_CONTROL, VK_SHIFT, 'L'});
  ASSERT_TRUE(ProgramProcess::until([&] { return visible(program.card); }))
      << program.process.output();
  const RECT card = rect_of(program.card);
  EXPECT_EQ(card.left, pointer.x + 12);
  EXPECT_EQ(card.top, pointer.y + 12);
  EXPECT_EQ(card.right - card.left, 360);
  const LONG_PTR style = GetWindowLongPtrW(program.card, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_THICKFRAME), WS_POPUP);
  EXPECT_EQ(GetWindowLongPtrW(program.card, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  EXPECT_NE(GetClassLongPtrW(program.card, GCL_STYLE) & CS_DROPSHADOW, 0);
  EXPECT_TRUE(ProgramProcess::until([&] {
    return program.process.output().find("event popup popup:open") != std::string::npos;
  }));
  ASSERT_TRUE(ProgramProcess::until([&] { return GetForegroundWindow() == program.card; }));
  SetForegroundWindow(program.settings);
  EXPECT_TRUE(ProgramProcess::until([&] { return !visible(program.card); }));

  // Quit Skrivo ends the program with 0, and takes its icon out of the tray (though the program
  // ends with std::_Exit, where no destructor runs).
  ASSERT_TRUE(open_tray_menu(program.tray, pointer)) << "no menu opened";
  choose_with_keys(3);  // the separator is passed over
  EXPECT_EQ(program.process.wait(), 0u);
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &known)) << "a dead icon stays in the tray";
}

TEST(ShellProgram, ASecondStartHandsOverAndEnds) {
  RunningProgram first;
  ASSERT_TRUE(first.start()) << first.process.errors();
  PostMessageW(first.settings, WM_CLOSE, 0, 0);
  ASSERT_TRUE(ProgramProcess::until([&] { return !visible(first.settings); }));

  ProgramProcess second(L"skrivo_fake_pages.exe");
  ASSERT_TRUE(second.started());
  EXPECT_EQ(second.wait(), 0u);
  EXPECT_TRUE(ProgramProcess::until([&] { return visible(first.settings); }));
  EXPECT_EQ(second.find_window(kTrayWindowClass), nullptr);

  choose(first.tray, TrayCommand::quit);
  EXPECT_EQ(first.process.wait(), 0u);
}

// A fatal failure shows one message, however many failures follow it: from another thread while
// it shows, or from a message of the main thread's loop. Before it shows, the tray icon and the
// shortcut are gone, so nothing the user starts runs behind it; closing it ends the program.
TEST(ShellProgram, AFatalFailureShowsOneMessageWithTheIconAndShortcutGone) {
  SetEnvironmentVariableW(L"SKRIVO_FAKE_PAGES_TROUBLE", L"fatal");
  ProgramProcess program(L"skrivo_fake_pages.exe");
  SetEnvironmentVariableW(L"SKRIVO_FAKE_PAGES_TROUBLE", nullptr);
  ASSERT_TRUE(program.started());
  HWND tray = nullptr;
  HWND box = nullptr;
  ASSERT_TRUE(ProgramProcess::until([&] {
    if (!tray) tray = program.find_window(kTrayWindowClass);
    box = program.find_window(L"#32770");
    return tray && visible(box);
  })) << program.errors();

  NOTIFYICONDATAW known{};
  known.cbSize = sizeof known;
  known.hWnd = tray;
  known.uID = 1;
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &known))
      << "the icon is still in the tray behind the message";
  const BOOL shortcut_free =
      RegisterHotKey(nullptr, 0x5eed, MOD_CONTROL | MOD_SHIFT | MOD_NOREPEAT, 'L');
  EXPECT_TRUE(shortcut_free) << "the shortcut still works behind the message";
  if (shortcut_free) UnregisterHotKey(nullptr, 0x5eed);

  // The failure from another thread came while the message showed; a second box would be up
  // within milliseconds of it.
  ASSERT_TRUE(ProgramProcess::until([&] {
    return program.errors().find("a failure from another thread") != std::string::npos;
  })) << program.errors();
  Sleep(500);
  EXPECT_EQ(program.message_boxes(), 1) << program.errors();
  EXPECT_NE(program.errors().find("the first failure"), std::string::npos) << program.errors();

  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(program.wait(), 1u);
}

#ifdef SKRIVO_HAS_WEBVIEW2_PROGRAM
// The real program that cannot start its engine: a message box in plain words, and the same on
// the standard error stream; closing it ends the program with a failure.
void expect_no_engine_message(const wchar_t* program_file) {
  ProgramProcess program(program_file);
  ASSERT_TRUE(program.started());
  HWND box = nullptr;
  wchar_t title[64] = {};
  // Found once it is shown: the dialog gets its title while it is being made.
  ASSERT_TRUE(ProgramProcess::until([&] {
    box = program.find_window(L"#32770");
    return visible(box) && GetWindowTextW(box, title, 64) > 0;
  })) << program.errors();
  EXPECT_EQ(std::wstring_view(title), L"Skrivo");
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  const std::optional<DWORD> code = program.wait();
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0u);
  EXPECT_NE(program.errors().find("needs the Microsoft Edge WebView2 Runtime"), std::string::npos)
      << program.errors();
}

TEST(ShellProgram, WithoutTheWebView2RuntimeTheRealProgramSaysSoAndEnds) {
  expect_no_engine_message(L"skrivo.exe");
}

// Without WebView2Loader.dll beside it, Windows itself would refuse a program that imports it,
// before any word of ours.
TEST(ShellProgram, WithoutItsLoaderTheRealProgramSaysTheSame) {
  expect_no_engine_message(L"no-loader\\skrivo.exe");
}

TEST(ShellProgram, TheExecutableCarriesItsIconVersionAndManifest) {
  const auto path = windows_platform::current_executable().parent_path() / L"skrivo.exe";
  HMODULE image = LoadLibraryExW(path.c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr);
  EXPECT_NE(FindResourceW(image, L"SKRIVO", RT_GROUP_ICON), nullptr);
  HRSRC manifest = FindResourceW(image, MAKEINTRESOURCEW(1), RT_MANIFEST);
  ASSERT_NE(manifest, nullptr);
  const char* text = static_cast<const char*>(LockResource(LoadResource(image, manifest)));
  const std::string_view manifest_text(text, SizeofResource(image, manifest));
  EXPECT_NE(manifest_text.find("PerMonitorV2"), std::string_view::npos);
  FreeLibrary(image);

  DWORD ignored = 0;
  std::vector<BYTE> version(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  ASSERT_FALSE(version.empty());
  ASSERT_TRUE(
      GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(version.size()), version.data()));
  wchar_t* product = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(version.data(), L"\\StringFileInfo\\040904b0\\ProductVersion",
                             reinterpret_cast<void**>(&product), &length));
  EXPECT_EQ(std::wstring_view(product), L"0.1.1");
}
#endif

}  // namespace
}  // namespace skrivo::windows_testing

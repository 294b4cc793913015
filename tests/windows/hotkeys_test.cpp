// Global shortcuts: accelerator text to RegisterHotKey's keys, a press reaching the message loop,
// a shortcut another process holds reported as "taken", and one shortcut under two spellings.
#include <gtest/gtest.h>
#include <windows.h>

#include <iterator>
#include <vector>

#include "child_process.hpp"
#include "key_presses.hpp"
#include "hotkey_keys.hpp"
#include "windows_hotkeys.hpp"

namespace skrivo::windows_platform {
namespace {

TEST(HotkeyKeys, TranslateAcceleratorsForRegisterHotKey) {
  const struct {
    std::string_view text;
    std::optional<HotkeyKeys> keys;
  } cases[] = {
      {"CommandOrControl+Shift+L", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL | MOD_SHIFT, 'L'}},
      {"ctrl+alt+7", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL | MOD_ALT, '7'}},
      {"Super+Space", HotkeyKeys{MOD_NOREPEAT | MOD_WIN, VK_SPACE}},
      {"Alt+F1", HotkeyKeys{MOD_NOREPEAT | MOD_ALT, VK_F1}},
      {"Shift+F24", HotkeyKeys{MOD_NOREPEAT | MOD_SHIFT, VK_F24}},
      {"Ctrl+PageDown", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_NEXT}},
      {"Ctrl+Return", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_RETURN}},
      {"Ctrl+Plus", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_PLUS}},
      {"Ctrl+=", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_PLUS}},
      {"Ctrl+Minus", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_MINUS}},
      {"Ctrl+[", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_4}},
      {"Ctrl+]", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_6}},
      {"Ctrl+Backslash", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_5}},
      {"Ctrl+;", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_1}},
      {"Ctrl+'", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_7}},
      {"Ctrl+,", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_COMMA}},
      {"Ctrl+.", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_PERIOD}},
      {"Ctrl+/", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_2}},
      {"Ctrl+`", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_OEM_3}},
      {"Ctrl+Esc", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_ESCAPE}},
      {"Ctrl+Del", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_DELETE}},
      {"Ctrl+Up", HotkeyKeys{MOD_NOREPEAT | MOD_CONTROL, VK_UP}},
      {"Ctrl+Shift", std::nullopt},
      {"Ctrl+L+K", std::nullopt},
      {"Ctrl+F25", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(hotkey_keys(c.text), c.keys) << c.text;
}

// A manual-reset event with a name the probe can open.
struct NamedEvent {
  explicit NamedEvent(std::wstring event_name)
      : name(std::move(event_name)), handle(CreateEventW(nullptr, TRUE, FALSE, name.c_str())) {}
  ~NamedEvent() { CloseHandle(handle); }
  std::wstring name;
  HANDLE handle;
};

TEST(WindowsHotkeys, AShortcutAnotherProcessHoldsIsTaken) {
  const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
  NamedEvent ready(L"skrivo-test-hotkey-ready-" + suffix);
  NamedEvent release(L"skrivo-test-hotkey-release-" + suffix);
  windows_testing::ChildProcess holder(L"hold-hotkey Ctrl+Alt+Shift+F9 " + ready.name + L" " +
                                       release.name);
  ASSERT_TRUE(holder.started());
  const auto held = [&] { return WaitForSingleObject(ready.handle, 0) == WAIT_OBJECT_0; };
  ASSERT_TRUE(windows_testing::ChildProcess::wait_for(
      nullptr, [&] { return held() || WaitForSingleObject(holder.handle(), 0) == WAIT_OBJECT_0; }));
  ASSERT_TRUE(held()) << "the probe could not register the shortcut";

  WindowsHotkeys hotkeys([] {});
  ASSERT_TRUE(hotkeys.ready());
  auto taken = hotkeys.register_shortcut("Ctrl+Alt+Shift+F9");
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error(), "taken");
  EXPECT_TRUE(hotkeys.register_shortcut("Ctrl+Alt+Shift+F10"));
  EXPECT_TRUE(hotkeys.unregister_shortcut("Ctrl+Alt+Shift+F10"));
  EXPECT_FALSE(hotkeys.unregister_shortcut("Ctrl+Alt+Shift+F10"));

  // Once the holder lets go, the keys are free.
  SetEvent(release.handle);
  EXPECT_EQ(holder.wait(), std::optional<DWORD>(0));
  EXPECT_TRUE(hotkeys.register_shortcut("Ctrl+Alt+Shift+F9"));
  EXPECT_FALSE(hotkeys.register_shortcut("Ctrl+Nothing"));
}

// The core takes differently spelled equal accelerators for one shortcut: registered under one
// spelling and let go under another, the keys must be free again for every program.
TEST(WindowsHotkeys, EqualAcceleratorsSpelledOtherwiseAreOneShortcut) {
  WindowsHotkeys hotkeys([] {});
  ASSERT_TRUE(hotkeys.ready());
  ASSERT_TRUE(hotkeys.register_shortcut("ctrl+alt+shift+f7"));
  EXPECT_TRUE(
      hotkeys.register_shortcut("CommandOrControl+Alt+Shift+F7"));  // the same keys, held already
  EXPECT_TRUE(hotkeys.unregister_shortcut("Shift+Alt+CmdOrCtrl+F7"));

  const std::wstring suffix = std::to_wstring(GetCurrentProcessId());
  NamedEvent ready(L"skrivo-test-hotkey-ready-" + suffix);
  NamedEvent release(L"skrivo-test-hotkey-release-" + suffix);
  windows_testing::ChildProcess holder(L"hold-hotkey Ctrl+Alt+Shift+F7 " + ready.name + L" " +
                                       release.name);
  ASSERT_TRUE(holder.started());
  const auto held = [&] { return WaitForSingleObject(ready.handle, 0) == WAIT_OBJECT_0; };
  ASSERT_TRUE(windows_testing::ChildProcess::wait_for(
      nullptr, [&] { return held() || WaitForSingleObject(holder.handle(), 0) == WAIT_OBJECT_0; }));
  EXPECT_TRUE(held()) << "the keys are still grabbed by the first registration";
  SetEvent(release.handle);
  EXPECT_EQ(holder.wait(), std::optional<DWORD>(held() ? 0 : 2));
}

// A press goes through the system's input queue to the message loop of the thread that
// registered the keys.
TEST(WindowsHotkeys, APressReachesTheRegisteringThreadsMessageLoop) {
  int presses = 0;
  WindowsHotkeys hotkeys([&] { ++presses; });
  ASSERT_TRUE(hotkeys.register_shortcut("Ctrl+Alt+Shift+F8"));
  // Wine hands hot keys only to a desktop where one of its windows has the focus.
  HWND window = CreateWindowExW(0, L"STATIC", L"focus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200,
                                100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(window);
  SetForegroundWindow(window);
  ASSERT_EQ(windows_testing::press_keys({VK_CONTROL, VK_MENU, VK_SHIFT, VK_F8}), 8u);
  EXPECT_TRUE(windows_testing::ChildProcess::wait_for(
      nullptr, [&] { return presses > 0; }, 10'000));
  // Drain what is still queued: one press is one call.
  windows_testing::ChildProcess::wait_for(nullptr, {}, 0);
  EXPECT_EQ(presses, 1);
  DestroyWindow(window);
}

}  // namespace
}  // namespace skrivo::windows_platform

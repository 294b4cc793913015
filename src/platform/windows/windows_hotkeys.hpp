#pragma once
// Global shortcuts through RegisterHotKey on a message-only window of the main thread: presses
// arrive in the main thread's message loop. Holding the keys down is one press (MOD_NOREPEAT).

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>

#include "hotkey_keys.hpp"
#include "system/hotkeys.hpp"

namespace skrivo::windows_platform {

class WindowsHotkeys final : public platform::Hotkeys {
 public:
  // Called on the main thread, from its message loop, once per press of a registered shortcut.
  using PressHandler = std::function<void()>;

  // Makes the window on the calling thread, which must run a message loop; every call below
  // comes from that thread too (RegisterHotKey binds the keys to the window's thread).
  explicit WindowsHotkeys(PressHandler on_press);
  ~WindowsHotkeys() override;
  WindowsHotkeys(const WindowsHotkeys&) = delete;
  WindowsHotkeys& operator=(const WindowsHotkeys&) = delete;

  // Fails with "not a shortcut: …" for text that is no accelerator, and with "taken" when the
  // system refuses the keys (another program, or this one, holds them).
  Status register_shortcut(std::string_view accelerator) override;
  Status unregister_shortcut(std::string_view accelerator) override;

  // False when the window could not be made; every registration then fails.
  bool ready() const { return window_ != nullptr; }

  // From any thread: no press is taken from now on, and the keys go back to the system (at once
  // on the window's thread, from its next message on another).
  void release_for_exit();

 private:
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void release_all();

  PressHandler on_press_;
  HWND window_ = nullptr;
  // By the keys, not the text: the core takes differently spelled equal accelerators for one
  // shortcut, and releases it under either spelling.
  std::map<HotkeyKeys, int> ids_;
  int next_id_ = 1;
  std::atomic<bool> released_{false};
};

// Releases the shortcuts of every WindowsHotkeys of the process, from any thread: the program
// ends with std::_Exit, and a fatal message must not have a shortcut working behind it.
void release_hotkeys_before_exit();

}  // namespace skrivo::windows_platform

#pragma once
// A message-only window: what receives posted messages, hot keys and hand-overs on the thread
// that made it. Its procedure finds the object that made it through the window itself.

#include <windows.h>

namespace skrivo::windows_platform {

// Registers the class (once per process; a second registration is refused, which is fine) and
// makes the window with `owner` for its procedure. Null when the window cannot be made.
HWND create_message_window(const wchar_t* class_name, WNDPROC procedure, const wchar_t* title,
                           void* owner);

// In the window procedure: the owner given at creation (kept at WM_NCCREATE), or null before.
template <class Owner>
Owner* message_window_owner(HWND window, UINT message, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    void* owner = reinterpret_cast<const CREATESTRUCTW*>(lparam)->lpCreateParams;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return static_cast<Owner*>(owner);
  }
  return reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

}  // namespace skrivo::windows_platform

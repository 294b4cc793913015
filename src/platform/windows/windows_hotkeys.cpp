#include "windows_hotkeys.hpp"

#include "hotkey_keys.hpp"
#include "message_window.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr const wchar_t* kWindowClass = L"app.skrivo.desktop.hotkeys";

}  // namespace

WindowsHotkeys::WindowsHotkeys(PressHandler on_press) : on_press_(std::move(on_press)) {
  window_ = create_message_window(kWindowClass, &WindowsHotkeys::window_procedure, L"", this);
}

WindowsHotkeys::~WindowsHotkeys() {
  if (!window_) return;
  for (const auto& [keys, id] : ids_) UnregisterHotKey(window_, id);
  DestroyWindow(window_);
}

LRESULT CALLBACK WindowsHotkeys::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  auto* self = message_window_owner<WindowsHotkeys>(window, message, lparam);
  if (message == WM_HOTKEY) {
    if (self && self->on_press_) self->on_press_();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

Status WindowsHotkeys::register_shortcut(std::string_view accelerator) {
  const auto keys = hotkey_keys(accelerator);
  if (!keys) return fail("not a shortcut: " + std::string(accelerator));
  if (!window_) return fail("taken");
  if (ids_.contains(*keys)) return {};
  const int id = next_id_++;
  if (!RegisterHotKey(window_, id, keys->modifiers, keys->virtual_key)) return fail("taken");
  ids_.emplace(*keys, id);
  return {};
}

Status WindowsHotkeys::unregister_shortcut(std::string_view accelerator) {
  const auto keys = hotkey_keys(accelerator);
  const auto found = keys ? ids_.find(*keys) : ids_.end();
  if (found == ids_.end()) return fail("not registered: " + std::string(accelerator));
  const BOOL released = UnregisterHotKey(window_, found->second);
  const DWORD error = released ? ERROR_SUCCESS : GetLastError();
  ids_.erase(found);
  if (!released) return fail(system_text(error));
  return {};
}

}  // namespace skrivo::windows_platform

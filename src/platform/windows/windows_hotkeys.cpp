#include "windows_hotkeys.hpp"

#include "hotkey_keys.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr const wchar_t* kWindowClass = L"app.skrivo.desktop.hotkeys";

}  // namespace

WindowsHotkeys::WindowsHotkeys(PressHandler on_press) : on_press_(std::move(on_press)) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &WindowsHotkeys::window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  // A second instance of this class in the process finds it registered already; that is fine.
  RegisterClassExW(&window_class);
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), this);
}

WindowsHotkeys::~WindowsHotkeys() {
  if (!window_) return;
  for (const auto& [text, id] : ids_) UnregisterHotKey(window_, id);
  DestroyWindow(window_);
}

LRESULT CALLBACK WindowsHotkeys::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  } else if (message == WM_HOTKEY) {
    auto* self = reinterpret_cast<WindowsHotkeys*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->on_press_) self->on_press_();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

Status WindowsHotkeys::register_shortcut(std::string_view accelerator) {
  const auto keys = hotkey_keys(accelerator);
  if (!keys) return fail("not a shortcut: " + std::string(accelerator));
  if (!window_) return fail("taken");
  const std::string text(accelerator);
  if (ids_.contains(text)) return {};
  const int id = next_id_++;
  if (!RegisterHotKey(window_, id, keys->modifiers, keys->virtual_key)) return fail("taken");
  ids_.emplace(text, id);
  return {};
}

Status WindowsHotkeys::unregister_shortcut(std::string_view accelerator) {
  const auto found = ids_.find(std::string(accelerator));
  if (found == ids_.end()) return fail("not registered: " + std::string(accelerator));
  const BOOL released = UnregisterHotKey(window_, found->second);
  const DWORD error = released ? ERROR_SUCCESS : GetLastError();
  ids_.erase(found);
  if (!released) return fail(system_text(error));
  return {};
}

}  // namespace skrivo::windows_platform

#include "windows_hotkeys.hpp"

#include <algorithm>
#include <mutex>
#include <vector>

#include "hotkey_keys.hpp"
#include "message_window.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr const wchar_t* kWindowClass = L"app.skrivo.desktop.hotkeys";
// Asks the window's thread to give the keys back (only that thread may).
constexpr UINT kRelease = WM_APP + 1;

// Every WindowsHotkeys alive, for the release before exit.
std::mutex g_all_mutex;
std::vector<WindowsHotkeys*> g_all;

}  // namespace

WindowsHotkeys::WindowsHotkeys(PressHandler on_press) : on_press_(std::move(on_press)) {
  window_ = create_message_window(kWindowClass, &WindowsHotkeys::window_procedure, L"", this);
  const std::lock_guard lock(g_all_mutex);
  g_all.push_back(this);
}

WindowsHotkeys::~WindowsHotkeys() {
  {
    const std::lock_guard lock(g_all_mutex);
    std::erase(g_all, this);
  }
  if (!window_) return;
  release_all();
  DestroyWindow(window_);
}

LRESULT CALLBACK WindowsHotkeys::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  auto* self = message_window_owner<WindowsHotkeys>(window, message, lparam);
  if (message == WM_HOTKEY) {
    if (self && !self->released_ && self->on_press_) self->on_press_();
    return 0;
  }
  if (message == kRelease) {
    if (self) self->release_all();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void WindowsHotkeys::release_all() {
  for (const auto& [keys, id] : ids_) UnregisterHotKey(window_, id);
  ids_.clear();
}

void WindowsHotkeys::release_for_exit() {
  released_ = true;
  if (!window_) return;
  if (GetWindowThreadProcessId(window_, nullptr) == GetCurrentThreadId()) {
    release_all();
  } else {
    PostMessageW(window_, kRelease, 0, 0);
  }
}

void release_hotkeys_before_exit() {
  const std::lock_guard lock(g_all_mutex);
  for (WindowsHotkeys* hotkeys : g_all) hotkeys->release_for_exit();
}

Status WindowsHotkeys::register_shortcut(std::string_view accelerator) {
  const auto keys = hotkey_keys(accelerator);
  if (!keys) return fail("not a shortcut: " + std::string(accelerator));
  if (!window_ || released_) return fail("taken");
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

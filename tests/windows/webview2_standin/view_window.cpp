#include "view_window.hpp"

#include <dwmapi.h>

#include <array>
#include <optional>
#include <utility>

#include "accelerator_keys.hpp"
#include "ui_thread.hpp"

namespace skrivo::webview2_standin {
namespace {

constexpr wchar_t kClassName[] = L"SkrivoWebView2StandInView";
constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMilliseconds = 30;

// The keys the page gets by name, as playwright's keyboard.press spells them.
std::optional<std::string> key_name(UINT virtual_key) {
  static constexpr std::array<std::pair<UINT, const char*>, 11> kNames{{
      {VK_RETURN, "Enter"},
      {VK_ESCAPE, "Escape"},
      {VK_TAB, "Tab"},
      {VK_BACK, "Backspace"},
      {VK_UP, "ArrowUp"},
      {VK_DOWN, "ArrowDown"},
      {VK_LEFT, "ArrowLeft"},
      {VK_RIGHT, "ArrowRight"},
      {VK_DELETE, "Delete"},
      {VK_HOME, "Home"},
      {VK_END, "End"},
  }};
  for (const auto& [key, name] : kNames) {
    if (key == virtual_key) return name;
  }
  return std::nullopt;
}

bool held(int virtual_key) {
  return (GetKeyState(virtual_key) & 0x8000) != 0;
}

// The modifiers held with a named key, in playwright's "Shift+Tab" form.
std::string with_modifiers(std::string name) {
  if (held(VK_SHIFT)) name = "Shift+" + name;
  if (held(VK_MENU)) name = "Alt+" + name;
  if (held(VK_CONTROL)) name = "Control+" + name;
  return name;
}

}  // namespace

ViewWindow::ViewWindow(HWND parent, RECT bounds, bool visible, Hooks hooks)
    : hooks_(std::move(hooks)) {
  static const ATOM registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &ViewWindow::procedure;
    type.hInstance = this_module();
    type.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    type.lpszClassName = kClassName;
    return RegisterClassExW(&type);
  }();
  if (!registered) return;
  const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
  window_ = CreateWindowExW(0, kClassName, L"", style, bounds.left, bounds.top,
                            bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                            this_module(), this);
  if (window_) SetTimer(window_, kWatchTimer, kWatchMilliseconds, nullptr);
}

ViewWindow::~ViewWindow() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

TopLevelState ViewWindow::top_level_state(HWND parent) {
  const HWND top = GetAncestor(parent, GA_ROOT);
  TopLevelState state;
  state.shown = IsWindowVisible(top) != FALSE;
  DWORD cloaked = 0;
  state.cloaked = SUCCEEDED(DwmGetWindowAttribute(top, DWMWA_CLOAKED, &cloaked, sizeof cloaked)) &&
                  cloaked != 0;
  state.scale = scale_for_dpi(GetDpiForWindow(top));
  return state;
}

void ViewWindow::detach() {
  if (window_) KillTimer(window_, kWatchTimer);
  hooks_.accelerator = [](COREWEBVIEW2_KEY_EVENT_KIND, UINT, LPARAM) { return true; };
  hooks_.key = [](const std::string&) {};
  hooks_.text = [](const std::wstring&) {};
  hooks_.dev_tools_key = [] {};
  hooks_.clicked = [] {};
  hooks_.tick = [] {};
}

void ViewWindow::move(RECT bounds) {
  MoveWindow(window_, bounds.left, bounds.top, bounds.right - bounds.left,
             bounds.bottom - bounds.top, TRUE);
}

void ViewWindow::show(bool visible) {
  ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

void ViewWindow::focus() {
  SetFocus(window_);
}

void ViewWindow::reparent(HWND parent) {
  SetParent(window_, parent);
}

void ViewWindow::paint_with(COREWEBVIEW2_COLOR color) {
  color_ = color;
  InvalidateRect(window_, nullptr, TRUE);
}

LRESULT CALLBACK ViewWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<ViewWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  if (auto* self = reinterpret_cast<ViewWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    self->window_ = window;
    return self->handle(message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT ViewWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_GETDLGCODE:
      // Enter, Tab and the arrows belong to the page, not to a dialog around it.
      return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTTAB;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (key_down(message, wparam, lparam)) return 0;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const auto kind = message == WM_KEYUP ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP
                                            : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP;
      if (accelerator(kind, static_cast<UINT>(wparam), lparam) || message == WM_KEYUP) return 0;
      break;
    }
    case WM_TIMER:
      if (wparam == kWatchTimer) {
        hooks_.tick();
        return 0;
      }
      break;
    case WM_CHAR:
      character(static_cast<wchar_t>(wparam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      SetFocus(window_);
      hooks_.clicked();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT fills it, without a flash of the class brush first
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC context = BeginPaint(window_, &paint);
      // A transparent default leaves the parent's pixels as they are.
      if (color_.A != 0) {
        HBRUSH brush = CreateSolidBrush(RGB(color_.R, color_.G, color_.B));
        FillRect(context, &paint.rcPaint, brush);
        DeleteObject(brush);
      }
      EndPaint(window_, &paint);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

bool ViewWindow::accelerator(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam) {
  const bool types_character = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_CHAR) != 0;
  if (!raises_accelerator_key_pressed(virtual_key, held(VK_CONTROL), held(VK_MENU),
                                      types_character))
    return false;
  return hooks_.accelerator(kind, virtual_key, lparam);
}

bool ViewWindow::key_down(UINT message, WPARAM wparam, LPARAM lparam) {
  swallow_character_ = false;
  const auto virtual_key = static_cast<UINT>(wparam);
  const auto kind = message == WM_KEYDOWN ? COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN
                                          : COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN;
  if (accelerator(kind, virtual_key, lparam)) {
    swallow_character_ = true;
    return true;
  }
  if (virtual_key == VK_F12) {
    hooks_.dev_tools_key();
    return true;
  }
  if (auto name = key_name(virtual_key)) {
    hooks_.key(with_modifiers(*name));
    return true;
  }
  // Control with a letter or digit makes no printable character: the page gets the chord.
  const bool letter_or_digit =
      (virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9');
  if (letter_or_digit && held(VK_CONTROL) && !held(VK_MENU)) {
    const char key = static_cast<char>(
        virtual_key >= 'A' && virtual_key <= 'Z' ? virtual_key - 'A' + 'a' : virtual_key);
    hooks_.key(with_modifiers(std::string(1, key)));
    return true;
  }
  // System keys (Alt chords) that nobody took go on to the system, as the runtime lets them.
  return message == WM_KEYDOWN;
}

void ViewWindow::character(wchar_t unit) {
  if (swallow_character_) {
    swallow_character_ = false;
    return;
  }
  if (IS_HIGH_SURROGATE(unit)) {
    high_surrogate_ = unit;
    return;
  }
  if (IS_LOW_SURROGATE(unit)) {
    if (high_surrogate_) hooks_.text(std::wstring{high_surrogate_, unit});
    high_surrogate_ = 0;
    return;
  }
  high_surrogate_ = 0;
  // Control characters came as named keys (Enter, Tab, Backspace, Escape) or as chords.
  if (unit < 0x20 || unit == 0x7F) return;
  hooks_.text(std::wstring(1, unit));
}

}  // namespace skrivo::webview2_standin

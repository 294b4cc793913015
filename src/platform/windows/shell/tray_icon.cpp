#include "tray_icon.hpp"

#include <shellapi.h>
#include <shellscalingapi.h>
#include <windowsx.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "message_window.hpp"
#include "tray/embedded_tray_icon.hpp"
#include "tray/tray_menu.hpp"
#include "tray_rules.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr UINT kIconId = 1;

// The windows whose icon is in the tray now, for the removal before exit.
std::mutex g_icons_mutex;
std::vector<HWND> g_icons;

void note_in_tray(HWND window, bool in_tray) {
  const std::lock_guard lock(g_icons_mutex);
  std::erase(g_icons, window);
  if (in_tray) g_icons.push_back(window);
}

// The scale of the notification area, on the primary monitor's taskbar; it changes while we run
// (the system's DPI of our start would not).
UINT tray_dpi() {
  UINT x = 0;
  UINT y = 0;
  HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (primary && SUCCEEDED(GetDpiForMonitor(primary, MDT_EFFECTIVE_DPI, &x, &y)) && x != 0)
    return x;
  return GetDpiForSystem();
}

Result<HICON> load_tray_icon() {
  const std::span<const std::uint8_t> file = embedded_tray_icon();
  auto frames = parse_icon_directory(file);
  if (!frames) return fail(frames.error());
  auto chosen = tray_frame_for_small_icon(*frames, GetSystemMetricsForDpi(SM_CXSMICON, tray_dpi()));
  if (!chosen) return fail(chosen.error());
  const IconFrame& frame = (*frames)[*chosen];
  // The call takes a PNG or a bitmap payload alike, and wants a writable buffer.
  const std::span<const std::uint8_t> payload = icon_frame_bytes(file, frame);
  std::vector<BYTE> bytes(payload.begin(), payload.end());
  HICON icon = CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE,
                                        0x00030000, static_cast<int>(frame.width),
                                        static_cast<int>(frame.height), LR_DEFAULTCOLOR);
  if (!icon) return fail("cannot make the tray icon: " + last_error_text());
  return icon;
}

NOTIFYICONDATAW icon_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

NOTIFYICONDATAW full_icon_data(HWND window, HICON icon) {
  NOTIFYICONDATAW data = icon_data(window);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kTrayNotification;
  data.hIcon = icon;
  const std::wstring tip(kTrayTooltip.begin(), kTrayTooltip.end());
  wcsncpy_s(data.szTip, tip.c_str(), _TRUNCATE);
  return data;
}

}  // namespace

void remove_tray_icons_before_exit() {
  const std::lock_guard lock(g_icons_mutex);
  for (HWND window : g_icons) {
    NOTIFYICONDATAW data = icon_data(window);
    Shell_NotifyIconW(NIM_DELETE, &data);
  }
  g_icons.clear();
}

Result<std::unique_ptr<platform::Tray>> TrayIcon::create(TrayActions actions) {
  auto icon = load_tray_icon();
  if (!icon) return fail(icon.error());
  std::unique_ptr<TrayIcon> tray(new TrayIcon());
  tray->actions_ = std::move(actions);
  tray->icon_ = *icon;

  tray->menu_ = CreatePopupMenu();
  if (!tray->menu_) return fail("cannot make the tray menu: " + last_error_text());
  for (const TrayMenuEntry& entry : tray_menu()) {
    if (entry.separator()) {
      AppendMenuW(tray->menu_, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    auto label = to_wide(entry.label);
    if (!label) return fail("cannot make the tray menu: " + label.error());
    if (!AppendMenuW(tray->menu_, MF_STRING, static_cast<UINT_PTR>(entry.id), label->c_str())) {
      return fail("cannot make the tray menu: " + last_error_text());
    }
  }

  // A hidden top-level window, not a message-only one: only top-level windows hear the
  // taskbar's broadcast when Explorer restarts.
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kTrayWindowClass;
  RegisterClassExW(&window_class);
  tray->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  tray->window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"Skrivo", WS_POPUP, 0, 0, 0,
                                  0, nullptr, nullptr, GetModuleHandleW(nullptr), tray.get());
  if (!tray->window_) return fail("cannot make the tray's window: " + last_error_text());
  // Explorer runs elevated at times; its broadcast must still reach us.
  ChangeWindowMessageFilterEx(tray->window_, tray->taskbar_created_, MSGFLT_ALLOW, nullptr);
  tray->add();
  return std::unique_ptr<platform::Tray>(std::move(tray));
}

TrayIcon::~TrayIcon() {
  if (window_) {
    note_in_tray(window_, false);
    NOTIFYICONDATAW data = icon_data(window_);
    Shell_NotifyIconW(NIM_DELETE, &data);
    DestroyWindow(window_);
  }
  if (menu_) DestroyMenu(menu_);
  if (icon_) DestroyIcon(icon_);
}

bool TrayIcon::add() {
  NOTIFYICONDATAW data = full_icon_data(window_, icon_);
  added_ = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  note_in_tray(window_, added_);
  if (!added_) return false;
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  actions_.in_tray();
  return true;
}

void TrayIcon::announce_again() {
  // The frame for the scale of now: the announcement also follows a change of scale.
  if (auto icon = load_tray_icon()) {
    if (icon_) DestroyIcon(icon_);
    icon_ = *icon;
  }
  // Explorer announces itself after a restart, and also after a scale change or a remote-desktop
  // reconnect while it still holds our icon: there, adding it again would fail.
  NOTIFYICONDATAW data = full_icon_data(window_, icon_);
  if (!Shell_NotifyIconW(NIM_MODIFY, &data)) {
    add();
    return;
  }
  added_ = true;
  note_in_tray(window_, true);
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
  actions_.in_tray();
}

std::optional<Rect> TrayIcon::rectangle() const {
  // Looked up by name: older shells, and Wine, lack it or answer E_NOTIMPL.
  using GetRect = HRESULT(WINAPI*)(const NOTIFYICONIDENTIFIER*, RECT*);
  static const auto get_rect = reinterpret_cast<GetRect>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleW(L"shell32.dll"), "Shell_NotifyIconGetRect")));
  if (!get_rect || !added_) return std::nullopt;
  NOTIFYICONIDENTIFIER identifier{};
  identifier.cbSize = sizeof identifier;
  identifier.hWnd = window_;
  identifier.uID = kIconId;
  RECT rect{};
  if (FAILED(get_rect(&identifier, &rect)) || rect.right <= rect.left) return std::nullopt;
  return Rect{static_cast<double>(rect.left), static_cast<double>(rect.top),
              static_cast<double>(rect.right - rect.left),
              static_cast<double>(rect.bottom - rect.top)};
}

void TrayIcon::show_menu(POINT at) {
  // Without the foreground the menu would not close when the user clicks elsewhere; WM_NULL
  // afterwards lets a second click on the icon work.
  SetForegroundWindow(window_);
  const UINT flags = TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY |
                     (GetSystemMetrics(SM_MENUDROPALIGNMENT) ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  const BOOL chosen = TrackPopupMenuEx(menu_, flags, at.x, at.y, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
  if (chosen) choose(static_cast<unsigned>(chosen));
}

void TrayIcon::choose(unsigned id) {
  const TrayMenuEntry* entry = tray_menu_entry(static_cast<int>(id));
  if (entry && entry->command) run_tray_command(actions_, *entry->command);
}

LRESULT CALLBACK TrayIcon::window_procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  auto* self = message_window_owner<TrayIcon>(window, message, lparam);
  if (!self || !self->window_) return DefWindowProcW(window, message, wparam, lparam);
  if (message == kTrayNotification) {
    switch (tray_event_of(LOWORD(lparam))) {
      case TrayEvent::left_click:
        self->actions_.left_click();
        break;
      case TrayEvent::menu:
        self->show_menu(POINT{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)});
        break;
      case TrayEvent::none:
        break;
    }
    return 0;
  }
  if (message == WM_COMMAND && HIWORD(wparam) == 0) {
    // A menu item chosen without TPM_RETURNCMD's answer (a test, an accessibility tool).
    self->choose(LOWORD(wparam));
    return 0;
  }
  if (message == self->taskbar_created_ && message != 0) {
    self->announce_again();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skrivo::windows_platform

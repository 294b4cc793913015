#pragma once
// The notification-area icon: Shell_NotifyIconW (version 4), its tooltip and menu, and the
// icon's rectangle where the shell tells it. Put in the tray again, at the scale of the moment,
// whenever the taskbar announces itself; taken out on every way out of the process.

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

#include "app/geometry.hpp"
#include "system/tray.hpp"
#include "util/result.hpp"

namespace skrivo::windows_platform {

// What the icon's clicks and menu ask for; called on the main thread.
using platform::TrayActions;

class TrayIcon final : public platform::Tray {
 public:
  // Makes the icon's window and menu and adds the icon. Fails when the icon file has no frames
  // or the window, icon or menu cannot be made. A shell not ready to take the icon yet is no
  // failure: the icon is added when the taskbar announces itself.
  static Result<std::unique_ptr<platform::Tray>> create(TrayActions actions);
  ~TrayIcon() override;
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Physical pixels; nothing where the shell cannot tell (then the rules use the pointer).
  std::optional<Rect> rectangle() const override;

 private:
  TrayIcon() = default;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  bool add();
  void announce_again();
  void show_menu(POINT at);
  void choose(unsigned id);

  TrayActions actions_;
  HWND window_ = nullptr;
  HICON icon_ = nullptr;
  HMENU menu_ = nullptr;
  UINT taskbar_created_ = 0;
  bool added_ = false;
};

// Takes every icon of the process out of the tray. The program ends with std::_Exit, which runs
// no destructor: each way out calls this first, or the shell keeps a dead icon until the pointer
// passes over it. Any thread may call it.
void remove_tray_icons_before_exit();

// The notification message the icon's window receives from the shell.
inline constexpr UINT kTrayNotification = WM_APP + 2;
// The class of the icon's window (tests find the program's icon by it).
inline constexpr const wchar_t* kTrayWindowClass = L"Skrivo.tray";

}  // namespace skrivo::windows_platform

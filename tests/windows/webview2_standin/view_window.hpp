// The web view's own child window inside the program's window: it covers the bounds, shows the
// default background colour (the page itself is drawn by the harness), takes the keys typed
// while it has the focus and looks at the program's top-level window around it every 30 ms.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <WebView2.h>

#include <functional>
#include <string>

#include "window_report.hpp"

namespace skrivo::webview2_standin {

class ViewWindow {
 public:
  struct Hooks {
    // The controller's AcceleratorKeyPressed, for an accelerator key; true when a handler took it.
    std::function<bool(COREWEBVIEW2_KEY_EVENT_KIND, UINT virtual_key, LPARAM)> accelerator;
    // A key the page gets, by the name playwright's keyboard.press takes.
    std::function<void(const std::string&)> key;
    // Characters the page gets as typed text.
    std::function<void(const std::wstring&)> text;
    // F12 that no handler took: the browser's own key for its developer tools.
    std::function<void()> dev_tools_key;
    // A click gave the window the focus.
    std::function<void()> clicked;
    // Time to look at the top-level window again.
    std::function<void()> tick;
  };

  // The program's top-level window around parent, as the view reports it.
  static TopLevelState top_level_state(HWND parent);

  ViewWindow(HWND parent, RECT bounds, bool visible, Hooks hooks);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  void move(RECT bounds);
  void show(bool visible);
  void focus();
  void reparent(HWND parent);
  void paint_with(COREWEBVIEW2_COLOR color);
  // The view is gone: nothing the window still receives reaches it.
  void detach();

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  // AcceleratorKeyPressed for an accelerator key; true when a handler took it.
  bool accelerator(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtual_key, LPARAM lparam);
  bool key_down(UINT message, WPARAM wparam, LPARAM lparam);
  void character(wchar_t unit);

  HWND window_ = nullptr;
  Hooks hooks_;
  COREWEBVIEW2_COLOR color_{255, 255, 255, 255};
  // A key a handler took must not come back as its character either.
  bool swallow_character_ = false;
  wchar_t high_surrogate_ = 0;
};

}  // namespace skrivo::webview2_standin

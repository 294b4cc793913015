#include "message_window.hpp"

namespace skrivo::windows_platform {

HWND create_message_window(const wchar_t* class_name, WNDPROC procedure, const wchar_t* title,
                           void* owner) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = class_name;
  RegisterClassExW(&window_class);
  return CreateWindowExW(0, class_name, title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), owner);
}

}  // namespace skrivo::windows_platform

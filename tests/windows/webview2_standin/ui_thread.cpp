#include "ui_thread.hpp"

#include <cstdio>

namespace skrivo::webview2_standin {
namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"SkrivoWebView2StandInHop";

}  // namespace

HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&this_module), &module);
  return module;
}

UiThread::UiThread() {
  static const ATOM registered = [] {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = &UiThread::procedure;
    type.hInstance = this_module();
    type.lpszClassName = kClassName;
    return RegisterClassExW(&type);
  }();
  if (!registered) return;
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, this_module(), nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

UiThread::~UiThread() {
  if (window_) DestroyWindow(window_);
}

void UiThread::post(std::function<void()> work) {
  {
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(work));
  }
  if (!PostMessageW(window_, kRunQueued, 0, 0)) {
    std::fprintf(stderr, "webview2 stand-in: could not post to the UI thread (%lu)\n", GetLastError());
  }
}

void UiThread::run_queued() {
  // One message per item posted; an item posted while this runs has its own message coming.
  std::function<void()> work;
  {
    std::lock_guard lock(queue_mutex_);
    if (queue_.empty()) return;
    work = std::move(queue_.front());
    queue_.pop_front();
  }
  work();
}

LRESULT CALLBACK UiThread::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunQueued) {
    if (auto* self = reinterpret_cast<UiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA))) self->run_queued();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skrivo::webview2_standin

#include "ui_thread.hpp"

#include <cstdio>

namespace skrivo::webview2_standin {
namespace {

constexpr UINT kRunQueued = WM_APP + 1;
constexpr wchar_t kClassName[] = L"SkrivoWebView2StandInHop";

}  // namespace

HINSTANCE this_module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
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
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, this_module(),
                            nullptr);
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
    std::fprintf(stderr, "webview2 stand-in: could not post to the UI thread (%lu)\n",
                 GetLastError());
  }
}

void UiThread::post_later(UINT milliseconds, std::function<void()> work) {
  const UINT_PTR timer = next_timer_++;
  if (!SetTimer(window_, timer, milliseconds, nullptr)) {
    std::fprintf(stderr, "webview2 stand-in: no timer on the UI thread (%lu); the work runs now\n",
                 GetLastError());
    post(std::move(work));
    return;
  }
  timers_.emplace(timer, std::move(work));
}

void UiThread::run_timer(UINT_PTR timer) {
  KillTimer(window_, timer);
  const auto found = timers_.find(timer);
  if (found == timers_.end()) return;
  const std::function<void()> work = std::move(found->second);
  timers_.erase(found);
  work();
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
  if (message == kRunQueued || message == WM_TIMER) {
    auto* self = reinterpret_cast<UiThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return 0;
    if (message == kRunQueued)
      self->run_queued();
    else
      self->run_timer(static_cast<UINT_PTR>(wparam));
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skrivo::webview2_standin

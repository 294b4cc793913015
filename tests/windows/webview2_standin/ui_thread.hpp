// The hop onto the thread that created the environment: the runtime raises every event and
// completion there, from that thread's message loop, never inside the call that caused it.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>

namespace skrivo::webview2_standin {

// This DLL, for the window classes it registers.
HINSTANCE this_module();

class UiThread {
 public:
  // Makes a message-only window on the calling thread; the program's message loop runs the work.
  UiThread();
  // On the same thread.
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  bool ready() const { return window_ != nullptr; }
  // Whether the caller is on the window's thread, the one the runtime's objects belong to.
  bool on_own_thread() const { return GetCurrentThreadId() == thread_; }
  // From any thread: work runs later on the window's thread.
  void post(std::function<void()> work);
  // On the window's thread: work runs there once that many milliseconds have passed.
  void post_later(UINT milliseconds, std::function<void()> work);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void run_queued();
  void run_timer(UINT_PTR timer);

  HWND window_ = nullptr;
  DWORD thread_ = GetCurrentThreadId();
  std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR next_timer_ = 1;
};

}  // namespace skrivo::webview2_standin

#include "single_instance.hpp"

#include <sddl.h>

#include <vector>

#include "message_window.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

constexpr const wchar_t* kWindowClass = L"app.skrivo.desktop.instance";
// How long a later start waits for a copy that has its mutex but not yet its window.
constexpr int kFindAttempts = 100;
constexpr DWORD kFindPauseMs = 50;

UINT show_settings_message() {
  static const UINT message = RegisterWindowMessageW(L"app.skrivo.desktop.show-settings");
  return message;
}

std::wstring user_sid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return L"unknown";
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  std::wstring sid = L"unknown";
  if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
    LPWSTR text = nullptr;
    if (ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
      sid = text;
      LocalFree(text);
    }
  }
  CloseHandle(token);
  return sid;
}

}  // namespace

std::wstring SingleInstance::default_name() {
  return L"app.skrivo.desktop.instance." + user_sid();
}

Result<SingleInstance::Outcome> SingleInstance::claim(std::function<void()> on_second_start,
                                                      std::unique_ptr<SingleInstance>& out,
                                                      std::wstring name) {
  // Local\: the user's session; the SID in the name keeps other users' copies apart.
  const std::wstring mutex_name = L"Local\\" + name;
  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutex_name.c_str());
  if (!mutex) return fail(last_error_text());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    for (int attempt = 0; attempt < kFindAttempts; ++attempt) {
      if (HWND running = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, name.c_str())) {
        // The running copy may bring its settings window to the front: the user started us.
        DWORD process = 0;
        GetWindowThreadProcessId(running, &process);
        if (process) AllowSetForegroundWindow(process);
        if (!PostMessageW(running, show_settings_message(), 0, 0)) return fail(last_error_text());
        return Outcome::handed_over;
      }
      Sleep(kFindPauseMs);
    }
    return fail("another copy is starting but does not answer");
  }

  std::unique_ptr<SingleInstance> instance(new SingleInstance());
  instance->mutex_ = mutex;
  instance->on_second_start_ = std::move(on_second_start);
  instance->window_ = create_message_window(kWindowClass, &SingleInstance::window_procedure,
                                            name.c_str(), instance.get());
  if (!instance->window_) return fail(last_error_text());
  out = std::move(instance);
  return Outcome::first;
}

SingleInstance::~SingleInstance() {
  if (window_) DestroyWindow(window_);
  if (mutex_) CloseHandle(mutex_);
}

LRESULT CALLBACK SingleInstance::window_procedure(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  auto* self = message_window_owner<SingleInstance>(window, message, lparam);
  if (message == show_settings_message()) {
    if (self && self->on_second_start_) self->on_second_start_();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace skrivo::windows_platform

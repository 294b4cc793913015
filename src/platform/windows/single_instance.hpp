#pragma once
// One running copy per user: a named mutex marks it, and a later start asks it, through a
// message to its message-only window, to show its settings window, then ends.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "util/result.hpp"

namespace skrivo::windows_platform {

class SingleInstance {
 public:
  enum class Outcome { first, handed_over };

  // Either becomes the running copy (and calls `on_second_start` from the calling thread's
  // message loop whenever the program is started again) or hands over to the copy that runs.
  // `name` tells copies apart; the default is per user.
  static Result<Outcome> claim(std::function<void()> on_second_start,
                               std::unique_ptr<SingleInstance>& out,
                               std::wstring name = default_name());
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // "app.skrivo.desktop.instance." followed by the user's SID.
  static std::wstring default_name();

 private:
  SingleInstance() = default;
  static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  std::function<void()> on_second_start_;
  HANDLE mutex_ = nullptr;
  HWND window_ = nullptr;
};

}  // namespace skrivo::windows_platform

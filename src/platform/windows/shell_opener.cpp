#include "shell_opener.hpp"

// windows.h first: shellapi.h builds on its types.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "wide_text.hpp"

namespace skrivo::windows_platform {

Status ShellOpener::open_url(std::string_view url) {
  auto wide = to_wide(url);
  if (!wide) return fail(wide.error());
  // The shell may hand the address to an in-process handler that needs COM on this thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // No error dialog of the shell's own: the failure goes back to the caller as text.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = wide->c_str();
  info.nShow = SW_SHOWNORMAL;
  const BOOL opened = ShellExecuteExW(&info);
  const DWORD error = opened ? ERROR_SUCCESS : GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (!opened) return fail(system_text(error));
  return {};
}

}  // namespace skrivo::windows_platform

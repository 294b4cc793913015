// skrivo.exe: one process per user, a tray icon and three windows of pages in WebView2.

#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "desktop/start_failure.hpp"
#include "forget_this_computer.hpp"
#include "pages/pages.hpp"
#include "program.hpp"
#include "webview2_page_views.hpp"
#include "windows_selection_reader.hpp"

namespace {

constexpr const wchar_t* kNoRuntime =
    L"Skrivo needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
    L"computer.\n\n"
    L"Install the WebView2 Runtime from Microsoft, then start Skrivo again.";

}  // namespace

int wmain(int argc, wchar_t** argv) {
  using namespace skrivo::windows_platform;
  // The uninstall's last step, which needs neither the engine nor a window.
  if (argc == 2 && argv[1] == kForgetThisComputerSwitch)
    return forget_this_computer(skrivo::build_config());
  // The engine's callbacks arrive on this thread, through its message loop.
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
    stop(skrivo::start_failure_message("COM"));
  if (!installed_webview2_runtime()) {
    std::fprintf(stderr,
                 "Skrivo needs the Microsoft Edge WebView2 Runtime, which is not installed on this "
                 "computer. "
                 "Install it, then start Skrivo again.\n");
    std::fflush(stderr);
    MessageBoxW(nullptr, kNoRuntime, L"Skrivo", MB_OK | MB_ICONERROR);
    return 2;
  }
  return run_program(webview2_page_views(), skrivo::pages::find_page,
                     std::string(skrivo::pages::content_security_policy()),
                     [] { return std::make_unique<WindowsSelectionReader>(); });
}

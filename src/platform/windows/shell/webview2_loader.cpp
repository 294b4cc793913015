#include "webview2_loader.hpp"

namespace skrivo::windows_platform {
namespace {

// A function of the DLL, typed as the SDK declares it.
template <class Function>
Function entry(HMODULE module, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

WebView2Loader load() {
  // Only the program's folder and System32: never the current folder or PATH.
  HMODULE module =
      LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                     LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (!module) return {};
  WebView2Loader loader;
  loader.create_environment = entry<decltype(loader.create_environment)>(
      module, "CreateCoreWebView2EnvironmentWithOptions");
  loader.browser_version = entry<decltype(loader.browser_version)>(
      module, "GetAvailableCoreWebView2BrowserVersionString");
  return loader;
}

}  // namespace

const WebView2Loader* webview2_loader() {
  // Loaded once and kept for the life of the process, as the engine's objects need it.
  static const WebView2Loader loader = load();
  return loader.create_environment && loader.browser_version ? &loader : nullptr;
}

}  // namespace skrivo::windows_platform

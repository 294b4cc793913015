#pragma once
// WebView2Loader.dll, loaded when first needed from the program's own folder (or the system's),
// never through the import table: without it Windows would refuse to start the program before it
// could say what is missing.

#include <windows.h>

#include <WebView2.h>

namespace skrivo::windows_platform {

struct WebView2Loader {
  decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
  decltype(&GetAvailableCoreWebView2BrowserVersionString) browser_version = nullptr;
};

// The loader's entry points; null when the DLL or one of them is missing.
const WebView2Loader* webview2_loader();

}  // namespace skrivo::windows_platform

// The loader's entry points, as WebView2.h declares them; WebView2Loader.def exports them by
// their plain names.
#include <cstdio>
#include <exception>

#include "environment.hpp"
#include "runtime_version.hpp"
#include "text.hpp"

using skrivo::webview2_standin::Environment;
using skrivo::webview2_standin::harness_address;

STDAPI CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  // Nothing may unwind into the program, which is not C++ as far as this call knows.
  try {
    return Environment::create(user_data_folder, options, handler);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "webview2 stand-in: %s\n", error.what());
    return E_UNEXPECTED;
  }
}

STDAPI CreateCoreWebView2Environment(
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

STDAPI GetAvailableCoreWebView2BrowserVersionString(PCWSTR, LPWSTR* version) {
  if (!version) return E_POINTER;
  *version = nullptr;
  // As installed as the harness is named: no connection is needed to say so.
  if (!harness_address()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  return skrivo::webview2_standin::hand_out(skrivo::webview2_standin::reported_runtime_version(),
                                            version);
}

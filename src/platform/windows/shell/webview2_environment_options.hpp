#pragma once
// The options the program's WebView2 environment is created with.

#include <WebView2.h>

namespace skrivo::windows_platform {

// The engine's arguments: the card is measured and drawn while its window is still cloaked, so
// the engine must not stop drawing a view whose top-level window is hidden or cloaked.
inline constexpr const wchar_t* kEngineArguments =
    L"--disable-features=CalculateNativeWinOcclusion";

// A new options object (one reference, the caller's) with the program's arguments and the
// defaults of the SDK it was built with for everything else.
ICoreWebView2EnvironmentOptions* make_environment_options();

}  // namespace skrivo::windows_platform

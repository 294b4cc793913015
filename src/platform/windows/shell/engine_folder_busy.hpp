#pragma once
// Why making WebView2's engine may be worth another try shortly.

#include <cstdint>

namespace skrivo::windows_platform {

// Whether making the engine failed only because its user data folder is held by a browser that is
// ending or runs with other options: worth another try shortly.
bool engine_folder_busy(std::uint32_t result);

}  // namespace skrivo::windows_platform

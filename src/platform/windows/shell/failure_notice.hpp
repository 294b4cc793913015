#pragma once
// A fatal failure told where the user sees it: skrivo.exe is a GUI program, so its standard error
// stream goes nowhere. On an interactive desktop a message box says it; elsewhere (a service's
// desktop, no window station) it is written to a log under LocalAppData\app.skrivo.desktop.

#include <string>

namespace skrivo::windows_platform {

// Tells `message` (already on the standard error stream) and returns once the user closed it.
void tell_fatal_failure(const std::string& message);

}  // namespace skrivo::windows_platform

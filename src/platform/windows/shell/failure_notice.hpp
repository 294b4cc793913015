#pragma once
// A failure told where the user sees it: skrivo.exe is a GUI program, so its standard error
// stream goes nowhere. On an interactive desktop a message box says it; elsewhere (a service's
// desktop, no window station) it is written to a log under LocalAppData\app.skrivo.desktop. Each
// box runs on a thread of its own, whose loop has none of the program's windows to run.

#include <string>

namespace skrivo::windows_platform {

// A failure the program cannot go on from (already on the standard error stream). Told once,
// however many come and from whichever threads: every call returns once the user closed the one
// box. Meanwhile the calling thread runs only the messages other threads send it (a thread that
// answered none could hold up the box itself).
void tell_fatal_failure(const std::string& message);

// A failure the program goes on after: told without waiting for the user.
void tell_failure(const std::string& message);

}  // namespace skrivo::windows_platform

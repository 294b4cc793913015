#pragma once
// The program on Windows: the services, the windows, the tray and the core's start-up, in the
// order of start-up, then the message loop. The page views and the selection reader are given.

#include <functional>
#include <memory>
#include <string>

#include "page_views.hpp"
#include "system/selection.hpp"

namespace skrivo::windows_platform {

// Runs until the user quits; answers the exit code. A second start hands over and answers 0.
// Start-up failures end the process with their message on the standard error stream. The pages
// are answered from `find_page` under `policy`, or from Vite's development server when a
// development build is asked for it (SKRIVO_PAGES=dev).
using ReaderMaker = std::function<std::unique_ptr<platform::SelectionReader>()>;
int run_program(PageViewsMaker make_views, const pages::PageLookup& find_page, std::string policy,
                ReaderMaker make_reader);

// Ends the process with `message` on the standard error stream and where the user sees it (a
// message box, or a log where no desktop is interactive), and exit code 1.
[[noreturn]] void stop(const std::string& message);

}  // namespace skrivo::windows_platform

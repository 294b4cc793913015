#pragma once
// Page views without an engine, for the tests under Wine: each page "loads" as soon as its
// window has it, no page ever calls, and each event delivered is written to the standard output
// as "event LABEL NAME" so a test can follow what the pages were told.

#include "page_views.hpp"

namespace skrivo::windows_platform {

// What goes wrong once the pages start, for the tests of the program's failures.
enum class FakePageTrouble {
  none,
  // Three fatal failures at once: one from the main thread, one from a message the main thread's
  // loop would run next, and one from another thread while the first failure's message shows.
  fatal_failures,
};

PageViewsMaker fake_page_views(FakePageTrouble trouble = FakePageTrouble::none);

}  // namespace skrivo::windows_platform

#pragma once
// Page views without an engine, for the tests under Wine: each page "loads" as soon as its
// window has it, no page ever calls, and each event delivered is written to the standard output
// as "event LABEL NAME" so a test can follow what the pages were told.

#include "page_views.hpp"

namespace skrivo::windows_platform {

PageViewsMaker fake_page_views();

}  // namespace skrivo::windows_platform

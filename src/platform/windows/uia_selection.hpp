#pragma once
// The focused element's selection through the system's UI Automation (CUIAutomation).

#include "uia_focused_text.hpp"

namespace skrivo::windows_platform {

// Joins this thread to a single-threaded COM apartment (kept until the thread ends) and reads
// through CUIAutomation; falls back when the class cannot be created (Wine has none).
UiaReading read_selection_through_uia();

}  // namespace skrivo::windows_platform

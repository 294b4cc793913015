#pragma once
// How far the UI Automation reader looks below a focused container for the element that holds
// the selection: a few levels, a few hundred elements and a tenth of a second, so that a large
// page or a slow application cannot hold up the shortcut.

#include <chrono>

namespace skrivo::windows_platform {

using UiaClock = std::chrono::steady_clock;

inline constexpr int kUiaSearchDepth = 8;                        // levels below the focused element
inline constexpr int kUiaSearchElements = 200;                   // descendants looked at
inline constexpr std::chrono::milliseconds kUiaSearchTime{100};  // for the whole read

// Whether the children of an element `depth` levels below the focused one (0: the focused one)
// are looked at.
constexpr bool uia_search_goes_below(int depth) {
  return depth < kUiaSearchDepth;
}

// Whether one more descendant may be looked at, `visited` having been already.
constexpr bool uia_search_may_visit(int visited, UiaClock::time_point now,
                                    UiaClock::time_point deadline) {
  return visited < kUiaSearchElements && now < deadline;
}

}  // namespace skrivo::windows_platform

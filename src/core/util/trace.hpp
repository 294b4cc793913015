#pragma once
// SKRIVO_TRACE=1 prints what the program does and when (monotonic microseconds), never what it
// reads or sends: no selected text, no token, no address beyond the program's own pages.

namespace skrivo {

bool tracing();

// One line on the standard error stream, after the time; printf-style.
[[gnu::format(gnu_printf, 1, 2)]] void trace_line(const char* format, ...);

}  // namespace skrivo

#define SKRIVO_TRACE(...)                                  \
  do {                                                     \
    if (::skrivo::tracing()) ::skrivo::trace_line(__VA_ARGS__); \
  } while (false)

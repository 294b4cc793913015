#pragma once
// SKRIVO_TRACE=1 prints what the program does and when (monotonic microseconds), never what it
// reads or sends: no selected text, no token, no address beyond the program's own pages.

// printf-style checks as the C library that formats the line reads them (mingw's runtime follows
// GNU's, not Microsoft's); clang knows only the one spelling.
#if defined(__clang__)
#define SKRIVO_TRACE_FORMAT __attribute__((format(printf, 1, 2)))
#else
#define SKRIVO_TRACE_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#endif

namespace skrivo {

bool tracing();

// One line on the standard error stream, after the time; printf-style.
SKRIVO_TRACE_FORMAT void trace_line(const char* format, ...);

}  // namespace skrivo

#define SKRIVO_TRACE(...)                                       \
  do {                                                          \
    if (::skrivo::tracing()) ::skrivo::trace_line(__VA_ARGS__); \
  } while (false)

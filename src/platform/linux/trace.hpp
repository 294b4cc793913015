#pragma once
// SKRIVO_TRACE=1 prints what the program does and when (monotonic microseconds), never what it
// reads or sends: no text, no token, no address beyond the program's own pages.

#include <glib.h>

namespace skrivo::linux_platform {

inline bool tracing() {
  static const bool on = g_strcmp0(g_getenv("SKRIVO_TRACE"), "1") == 0;
  return on;
}

#define SKRIVO_TRACE(...)                                                        \
  do {                                                                           \
    if (::skrivo::linux_platform::tracing()) {                                   \
      g_printerr("[%" G_GINT64_FORMAT "] ", g_get_monotonic_time());             \
      g_printerr(__VA_ARGS__);                                                   \
      g_printerr("\n");                                                          \
    }                                                                            \
  } while (false)

}  // namespace skrivo::linux_platform

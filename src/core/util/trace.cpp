#include "util/trace.hpp"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace skrivo {

bool tracing() {
  static const bool on = [] {
    const char* value = std::getenv("SKRIVO_TRACE");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return on;
}

void trace_line(const char* format, ...) {
  const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // One write a line, so lines of different threads do not mix.
  std::fprintf(stderr, "[%lld] %s\n", static_cast<long long>(now.count()), text);
}

}  // namespace skrivo

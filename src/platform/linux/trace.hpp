#pragma once
// The core's trace (SKRIVO_TRACE=1), for the Linux layer and the page module.

#include "util/trace.hpp"

namespace skrivo::linux_platform {
using skrivo::tracing;
}  // namespace skrivo::linux_platform

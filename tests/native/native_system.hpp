#pragma once
// The running system's own services, for the suites that check the core against the real ones
// on whichever system the build is for (the build links the matching definition).

#include <memory>

#include "system/system.hpp"

namespace skrivo::testing {

std::unique_ptr<platform::System> make_native_system();

}  // namespace skrivo::testing

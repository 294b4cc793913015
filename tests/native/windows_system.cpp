#include "windows_system.hpp"

#include "native/native_system.hpp"

namespace skrivo::testing {

std::unique_ptr<platform::System> make_native_system() {
  return std::make_unique<windows_platform::WindowsSystem>();
}

}  // namespace skrivo::testing

#include "app/build_config.hpp"

#include <cstdlib>

#ifndef SKRIVO_API_ORIGIN_DEFAULT
#error "SKRIVO_API_ORIGIN_DEFAULT must be set by the build"
#endif

namespace skrivo {

BuildConfig build_config() {
  return build_config_from(SKRIVO_API_ORIGIN_DEFAULT, SKRIVO_APP_ORIGIN_DEFAULT,
                           SKRIVO_DEVELOPMENT_BUILD_FLAG != 0,
                           [](const char* name) { return std::getenv(name); });
}

}  // namespace skrivo

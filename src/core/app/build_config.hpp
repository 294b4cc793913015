#pragma once
// The configuration compiled into the program: its identity and where the service lives.

#include <string>
#include <string_view>

namespace skrivo {

inline constexpr std::string_view kProductName = "Skrivo";
// The version is the project's, typed once in CMakeLists.txt.
inline constexpr std::string_view kVersion = SKRIVO_VERSION;
inline constexpr std::string_view kIdentifier = "app.skrivo.desktop";

struct BuildConfig {
  std::string api_origin;
  std::string app_origin;
  bool development_build = false;

  std::string api_base_url() const { return api_origin + "/api/v1"; }
};

// The origins fixed at build time. A development build lets SKRIVO_API_ORIGIN and
// SKRIVO_APP_ORIGIN override them (a non-empty value wins); a release build never reads them.
BuildConfig build_config();

// The same rule with the environment given as a lookup, so it can be tested.
template <class Lookup>
BuildConfig build_config_from(std::string api_default, std::string app_default,
                              bool development_build, Lookup&& getenv_fn) {
  BuildConfig config{std::move(api_default), std::move(app_default), development_build};
  if (development_build) {
    if (const char* api = getenv_fn("SKRIVO_API_ORIGIN"); api && *api) config.api_origin = api;
    if (const char* app = getenv_fn("SKRIVO_APP_ORIGIN"); app && *app) config.app_origin = app;
  }
  return config;
}

}  // namespace skrivo

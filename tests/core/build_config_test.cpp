#include <gtest/gtest.h>

#include <map>

#include "app/build_config.hpp"

namespace skrivo {
namespace {

TEST(BuildConfig, OnlyADevelopmentBuildReadsTheOriginsFromTheEnvironment) {
  std::map<std::string, std::string> env = {{"SKRIVO_API_ORIGIN", "http://127.0.0.1:9999"},
                                            {"SKRIVO_APP_ORIGIN", ""}};
  auto lookup = [&](const char* name) -> const char* {
    auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  BuildConfig dev = build_config_from("https://api.example", "https://app.example", true, lookup);
  EXPECT_EQ(dev.api_origin, "http://127.0.0.1:9999");
  EXPECT_EQ(dev.app_origin, "https://app.example");  // an empty value does not count
  EXPECT_EQ(dev.api_base_url(), "http://127.0.0.1:9999/api/v1");

  BuildConfig release =
      build_config_from("https://api.example", "https://app.example", false, lookup);
  EXPECT_EQ(release.api_origin, "https://api.example");
  EXPECT_FALSE(release.development_build);
}

}  // namespace
}  // namespace skrivo

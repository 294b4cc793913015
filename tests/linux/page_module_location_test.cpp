#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page_module_location.hpp"

namespace skrivo::linux_platform {
namespace {

TEST(PageModuleLocation, BesideTheProgramThenTheInstalledLayout) {
  struct Case {
    const char* program;
    const char* multiarch;
    std::vector<std::string> candidates;
  };
  const Case cases[] = {
      // The build tree: only beside the program.
      {"/work/build/dev/src/platform/linux/skrivo",
       "x86_64-linux-gnu",
       {"/work/build/dev/src/platform/linux/libskrivo-page-views.so"}},
      // The package.
      {"/usr/bin/skrivo",
       "x86_64-linux-gnu",
       {"/usr/bin/libskrivo-page-views.so",
        "/usr/lib/x86_64-linux-gnu/skrivo/libskrivo-page-views.so"}},
      // A package unpacked somewhere else keeps its layout.
      {"/tmp/root/usr/bin/skrivo",
       "aarch64-linux-gnu",
       {"/tmp/root/usr/bin/libskrivo-page-views.so",
        "/tmp/root/usr/lib/aarch64-linux-gnu/skrivo/libskrivo-page-views.so"}},
      {"/usr/local/bin/skrivo",
       "",
       {"/usr/local/bin/libskrivo-page-views.so", "/usr/local/lib/skrivo/libskrivo-page-views.so"}},
      // Dots in the path are resolved before the folder is named.
      {"/opt/skrivo/bin/../bin/./skrivo",
       "x86_64-linux-gnu",
       {"/opt/skrivo/bin/libskrivo-page-views.so",
        "/opt/skrivo/lib/x86_64-linux-gnu/skrivo/libskrivo-page-views.so"}},
      // A folder only named like bin is not one.
      {"/home/ana/binaries/skrivo",
       "x86_64-linux-gnu",
       {"/home/ana/binaries/libskrivo-page-views.so"}},
      {"/home/ana/bin.old/skrivo",
       "x86_64-linux-gnu",
       {"/home/ana/bin.old/libskrivo-page-views.so"}},
      // Not absolute, or no file: nothing to go by.
      {"skrivo", "x86_64-linux-gnu", {}},
      {"bin/skrivo", "x86_64-linux-gnu", {}},
      {"", "x86_64-linux-gnu", {}},
      {"/usr/bin/", "x86_64-linux-gnu", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> found;
    for (const auto& path : page_module_candidates(c.program, c.multiarch))
      found.push_back(path.string());
    EXPECT_EQ(found, c.candidates) << c.program;
  }
}

}  // namespace
}  // namespace skrivo::linux_platform

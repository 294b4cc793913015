// The link opener's failure: the system's text, never a dialog. (Opening a real address would
// start a browser, so only refusals are tried here.)
#include <gtest/gtest.h>

#include "shell_opener.hpp"

namespace skrivo::windows_platform {
namespace {

TEST(ShellOpener, AnAddressNoProgramOpensGivesTheSystemsText) {
  ShellOpener opener;
  const struct {
    const char* what;
    std::string url;
  } cases[] = {
      {"a scheme nothing handles", "skrivo-no-such-scheme:word"},
      {"text that is not UTF-8", "https://example.test/\xC3("},
  };
  for (const auto& c : cases) {
    auto opened = opener.open_url(c.url);
    ASSERT_FALSE(opened) << c.what;
    EXPECT_FALSE(opened.error().empty()) << c.what;
    EXPECT_EQ(opened.error().find("system error"), std::string::npos)
        << c.what << ": " << opened.error();
  }
}

}  // namespace
}  // namespace skrivo::windows_platform

// What a page's request for a file is answered with, whichever engine asks.
#include "pages/page_answer.hpp"

#include <gtest/gtest.h>

namespace skrivo::pages {
namespace {

std::optional<PageFile> one_file(std::string_view path) {
  if (path == "/popup.html") return PageFile{"<html></html>", "text/html; charset=utf-8"};
  return std::nullopt;
}

TEST(PageAnswer, AFileOfTheSetComesWithItsTypeThePolicyAndNosniff) {
  const PageResponse page =
      answer_page_request("app", "/popup.html", one_file, "default-src 'self'");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<html></html>");
  using Headers = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(page.headers, (Headers{{"Content-Type", "text/html; charset=utf-8"},
                                   {"Content-Security-Policy", "default-src 'self'"},
                                   {"X-Content-Type-Options", "nosniff"},
                                   {"Cache-Control", "no-store"}}));
}

TEST(PageAnswer, EverythingElseIsABare404) {
  struct Case {
    std::string_view host;
    std::string_view path;
  };
  for (const Case& c :
       {Case{"app", "/missing.html"}, Case{"app", "/POPUP.html"}, Case{"evil", "/popup.html"},
        Case{"", "/popup.html"}, Case{"app.", "/popup.html"}}) {
    const PageResponse page = answer_page_request(c.host, c.path, one_file, "p");
    EXPECT_EQ(page.status, 404) << c.host << c.path;
    EXPECT_TRUE(page.body.empty());
    EXPECT_TRUE(page.headers.empty());
  }
}

TEST(PageAnswer, TheBuiltInSetAnswersItsOwnPages) {
  const PageResponse page = answer_page_request("app", "/settings.html");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("<html"), std::string::npos);
  EXPECT_EQ(page.headers[1].second, content_security_policy());
}

}  // namespace
}  // namespace skrivo::pages

// Pages from Vite's development server: when they are asked for, what the policy allows beyond the
// built-in one, and which requests reach the server and how its answers come back.
#include "desktop/dev_pages.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "fakes/scripted_http.hpp"

namespace skrivo::pages {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

TEST(DevPages, OnlyADevelopmentBuildAskedForDevTakesThem) {
  struct Case {
    bool development_build;
    const char* setting;
    bool wanted;
  };
  for (const Case& c : {Case{true, "dev", true}, Case{true, nullptr, false}, Case{true, "", false},
                        Case{true, "DEV", false}, Case{true, "dev ", false},
                        Case{true, "embedded", false}, Case{false, "dev", false}}) {
    EXPECT_EQ(pages_from_dev_server(c.development_build, c.setting), c.wanted)
        << c.development_build << " " << (c.setting ? c.setting : "(unset)");
  }
}

TEST(DevPages, ThePolicyGainsTheSocketAndInlineStylesOnly) {
  struct Case {
    const char* policy;
    const char* dev;
  };
  for (const Case& c : {
           Case{"default-src 'self'; style-src 'self'; connect-src 'none'",
                "default-src 'self'; style-src 'self' 'unsafe-inline'; connect-src "
                "ws://127.0.0.1:1420"},
           // Missing, they start from what default-src allowed them.
           Case{"default-src 'self'",
                "default-src 'self'; connect-src 'self' ws://127.0.0.1:1420; style-src 'self' "
                "'unsafe-inline'"},
           Case{"script-src 'self'",
                "script-src 'self'; connect-src ws://127.0.0.1:1420; style-src 'unsafe-inline'"},
           Case{" connect-src https://api.example ;style-src 'none';",
                "connect-src https://api.example ws://127.0.0.1:1420; style-src 'unsafe-inline'"},
       }) {
    EXPECT_EQ(dev_server_policy(c.policy), c.dev) << c.policy;
  }
}

std::map<std::string, std::string> directives(const std::string& policy) {
  std::map<std::string, std::string> named;
  std::istringstream in(policy);
  for (std::string one; std::getline(in, one, ';');) {
    const auto start = one.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    one = one.substr(start);
    const auto space = one.find(' ');
    named[one.substr(0, space)] = space == std::string::npos ? "" : one.substr(space + 1);
  }
  return named;
}

TEST(DevPages, ThePagesOwnPolicyKeepsEverythingElse) {
  std::ifstream file(SKRIVO_PAGE_POLICY);
  const std::string policy{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(policy.empty());
  auto before = directives(policy);
  auto after = directives(dev_server_policy(policy));
  EXPECT_NE(after.at("connect-src").find("ws://127.0.0.1:1420"), std::string::npos);
  EXPECT_EQ(after.at("style-src"), before.at("style-src") + " 'unsafe-inline'");
  for (const char* loosened : {"connect-src", "style-src"}) {
    before.erase(loosened);
    after.erase(loosened);
  }
  EXPECT_EQ(after, before);
}

TEST(DevPages, OnlyOurHostAndAPathOfTheServerAreFetched) {
  struct Case {
    std::string_view host;
    std::string_view path_and_query;
    const char* fetched;  // nothing: answered 404 without asking the server
  };
  for (const Case& c : {
           Case{"app", "/popup.html", "http://127.0.0.1:1420/popup.html"},
           Case{"app", "/src/popup/popup.css?import&t=1712",
                "http://127.0.0.1:1420/src/popup/popup.css?import&t=1712"},
           Case{"app", "/@vite/client", "http://127.0.0.1:1420/@vite/client"},
           Case{"app", "/@fs/work/a%20b.woff2", "http://127.0.0.1:1420/@fs/work/a%20b.woff2"},
           Case{"evil", "/popup.html", nullptr},
           Case{"", "/popup.html", nullptr},
           Case{"app", "", nullptr},
           Case{"app", "popup.html", nullptr},
           Case{"app", "@evil.example/", nullptr},
           Case{"app", "//evil.example/popup.html", nullptr},
           Case{"app", "/\\evil.example/", nullptr},
           Case{"app", "/a b", nullptr},
           Case{"app", "/a\tb", nullptr},
           Case{"app", "/a\r\nHost: evil", nullptr},
           Case{"app", std::string_view("/a\0b", 4), nullptr},
           Case{"app", "/popup.html#x", nullptr},
           Case{"app", "/caf\xC3\xA9", nullptr},
       }) {
    testing::ScriptedHttp server;
    server.handler = [](const platform::HttpRequest&) -> Result<platform::HttpResponse> {
      return platform::HttpResponse{200, "x", true, "text/javascript"};
    };
    const PageResponse page = answer_dev_server_request(c.host, c.path_and_query, server, "P");
    const auto asked = server.requests();
    if (c.fetched) {
      ASSERT_EQ(asked.size(), 1u) << c.path_and_query;
      EXPECT_EQ(asked[0].method, "GET");
      EXPECT_EQ(asked[0].url, c.fetched);
      EXPECT_EQ(page.status, 200);
    } else {
      EXPECT_TRUE(asked.empty()) << c.path_and_query;
      EXPECT_EQ(page.status, 404) << c.path_and_query;
      EXPECT_TRUE(page.headers.empty());
    }
  }
}

TEST(DevPages, TheServersAnswerComesBackWithItsTypeAndThePolicy) {
  const Headers served{{"Content-Type", "text/javascript"},
                       {"Content-Security-Policy", "P"},
                       {"X-Content-Type-Options", "nosniff"},
                       {"Cache-Control", "no-store"}};
  const Headers told{{"Content-Type", "text/plain; charset=utf-8"},
                     {"Content-Security-Policy", "P"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cache-Control", "no-store"}};
  struct Case {
    const char* what;
    Result<platform::HttpResponse> answer;
    int status;
    Headers headers;
    const char* body_starts;
  };
  const std::vector<Case> cases{
      {"a file", platform::HttpResponse{200, "export {}", true, "text/javascript"}, 200, served,
       "export {}"},
      {"no such file", platform::HttpResponse{404, "Not found", true, "text/plain"}, 404, {}, ""},
      {"a failed transform",
       platform::HttpResponse{500, "SyntaxError", true, "text/plain"},
       404,
       {},
       ""},
      {"a redirect", platform::HttpResponse{302, "", true, ""}, 404, {}, ""},
      {"no server", fail("Couldn't connect to server"), 502, told,
       "the pages' development server at http://127.0.0.1:1420 does not answer: start it with make "
       "run PAGES=dev"},
      {"a cut answer", platform::HttpResponse{200, "export", false, "text/javascript"}, 502, told,
       "the development"},
      {"no type", platform::HttpResponse{200, "x", true, ""}, 502, told, "the development"},
      {"a type with a line break",
       platform::HttpResponse{200, "x", true, "text/html\r\nSet-Cookie: a=b"}, 502, told,
       "the development"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptedHttp server;
    server.handler = [&](const platform::HttpRequest&) { return c.answer; };
    const PageResponse page = answer_dev_server_request("app", "/src/popup/main.ts", server, "P");
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.headers, c.headers);
    EXPECT_TRUE(page.body.starts_with(c.body_starts)) << page.body;
  }
}

}  // namespace
}  // namespace skrivo::pages

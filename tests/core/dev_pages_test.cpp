// Pages from Vite's development server: when they are asked for, what the policy allows beyond the
// built-in one, which requests reach the server, which of its answers are taken (those with this
// run's token) and how they come back.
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

constexpr std::string_view kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

// An answer of this run's development server: it carries the token.
platform::HttpResponse from_our_server(int status, std::string body, bool complete,
                                       std::string type) {
  return {status,
          std::move(body),
          complete,
          std::move(type),
          {{"X-Skrivo-Pages-Token", std::string(kToken)}}};
}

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

TEST(DevPages, OnlyAFullTokenLetsTheServerBeUsed) {
  struct Case {
    const char* setting;
    bool taken;
  };
  for (const Case& c :
       {Case{"0f1e2d3c4b5a69788796a5b4c3d2e1f0", true},
        Case{"0F1E2D3C4B5A69788796A5B4C3D2E1F0", true},
        Case{"0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0", true},
        Case{nullptr, false}, Case{"", false},
        Case{"0f1e2d3c4b5a69788796a5b4c3d2e1f", false},  // 31 digits: too short to guess at
        Case{"0f1e2d3c4b5a69788796a5b4c3d2e1fg", false},
        Case{"0f1e2d3c4b5a69788796a5b4c3d2e1f0 ", false},
        Case{" 0f1e2d3c4b5a69788796a5b4c3d2e1f0", false},
        Case{"0f1e2d3c4b5a6978\r\n96a5b4c3d2e1f0aa", false}}) {
    const Result<std::string> token = dev_server_token(c.setting);
    EXPECT_EQ(token.has_value(), c.taken) << (c.setting ? c.setting : "(unset)");
    if (token) {
      EXPECT_EQ(*token, c.setting);
    } else {
      EXPECT_NE(token.error().find("SKRIVO_PAGES_TOKEN"), std::string::npos) << token.error();
    }
  }
  EXPECT_FALSE(dev_server_token(std::string(257, 'a').c_str()));
  EXPECT_TRUE(dev_server_token(std::string(256, 'a').c_str()));
}

TEST(DevPages, OnlyAnAnswerWithThisRunsTokenIsOurServers) {
  const std::string token(kToken);
  struct Case {
    const char* what;
    Headers headers;
    bool ours;
  };
  const std::vector<Case> cases{
      {"the token", {{"X-Skrivo-Pages-Token", token}}, true},
      {"the token, the name in another case", {{"x-skrivo-pages-token", token}}, true},
      {"no header", {}, false},
      {"an empty value", {{"X-Skrivo-Pages-Token", ""}}, false},
      {"another run's token",
       {{"X-Skrivo-Pages-Token", "ffffffffffffffffffffffffffffffff"}},
       false},
      {"the token but its last digit",
       {{"X-Skrivo-Pages-Token", token.substr(0, 31) + "1"}},
       false},
      {"the token's start", {{"X-Skrivo-Pages-Token", token.substr(0, 16)}}, false},
      {"the token and more", {{"X-Skrivo-Pages-Token", token + "0"}}, false},
      {"the token in upper case",
       {{"X-Skrivo-Pages-Token", "0F1E2D3C4B5A69788796A5B4C3D2E1F0"}},
       false},
      {"the token under another name", {{"X-Skrivo-Pages", token}}, false},
      {"the token twice",
       {{"X-Skrivo-Pages-Token", token}, {"X-Skrivo-Pages-Token", token}},
       false},
      {"the token and another",
       {{"X-Skrivo-Pages-Token", token}, {"X-Skrivo-Pages-Token", "0"}},
       false},
  };
  for (const Case& c : cases) {
    platform::HttpResponse answer{200, "x", true, "text/javascript", c.headers};
    EXPECT_EQ(carries_dev_server_token(answer, kToken), c.ours) << c.what;
  }
  // Without a token of its own, the program takes nothing, not even an answer without one.
  EXPECT_FALSE(
      carries_dev_server_token(platform::HttpResponse{200, "x", true, "text/javascript", {}}, ""));
  EXPECT_FALSE(carries_dev_server_token(
      platform::HttpResponse{200, "x", true, "text/javascript", {{"X-Skrivo-Pages-Token", ""}}},
      ""));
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
      return from_our_server(200, "x", true, "text/javascript");
    };
    const PageResponse page =
        answer_dev_server_request(c.host, c.path_and_query, server, kToken, "P");
    const auto asked = server.requests();
    if (c.fetched) {
      ASSERT_EQ(asked.size(), 1u) << c.path_and_query;
      EXPECT_EQ(asked[0].method, "GET");
      EXPECT_EQ(asked[0].url, c.fetched);
      EXPECT_EQ(asked[0].answer_headers, std::vector<std::string>{"X-Skrivo-Pages-Token"});
      EXPECT_EQ(page.status, 200);
    } else {
      EXPECT_TRUE(asked.empty()) << c.path_and_query;
      EXPECT_EQ(page.status, 404) << c.path_and_query;
      EXPECT_TRUE(page.headers.empty());
    }
  }
}

TEST(DevPages, TheServersAnswerComesBackWithItsTypeAndThePolicy) {
  static constexpr const char* kNotOurServer =
      "the answer on http://127.0.0.1:1420 does not carry this run's token: it is not the "
      "development "
      "server that make run PAGES=dev started";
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
      {"a file", from_our_server(200, "export {}", true, "text/javascript"), 200, served,
       "export {}"},
      {"no such file", from_our_server(404, "Not found", true, "text/plain"), 404, {}, ""},
      {"a failed transform", from_our_server(500, "SyntaxError", true, "text/plain"), 404, {}, ""},
      {"a redirect", from_our_server(302, "", true, ""), 404, {}, ""},
      {"no server", fail("Couldn't connect to server"), 502, told,
       "the pages' development server at http://127.0.0.1:1420 does not answer: start it with make "
       "run PAGES=dev"},
      {"a cut answer", from_our_server(200, "export", false, "text/javascript"), 502, told,
       "the development"},
      {"no type", from_our_server(200, "x", true, ""), 502, told, "the development"},
      {"a type with a line break", from_our_server(200, "x", true, "text/html\r\nSet-Cookie: a=b"),
       502, told, "the development"},
      // Whatever else listens on the port: its files, and even its refusals, are not taken.
      {"a file without the token",
       platform::HttpResponse{200, "export {}", true, "text/javascript"}, 502, told, kNotOurServer},
      {"a missing file without the token",
       platform::HttpResponse{404, "Not found", true, "text/plain"}, 502, told, kNotOurServer},
      {"a file with another run's token",
       platform::HttpResponse{200,
                              "export {}",
                              true,
                              "text/javascript",
                              {{"X-Skrivo-Pages-Token", "ffffffffffffffffffffffffffffffff"}}},
       502, told, kNotOurServer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScriptedHttp server;
    server.handler = [&](const platform::HttpRequest&) { return c.answer; };
    const PageResponse page =
        answer_dev_server_request("app", "/src/popup/main.ts", server, kToken, "P");
    EXPECT_EQ(page.status, c.status);
    EXPECT_EQ(page.headers, c.headers);
    EXPECT_TRUE(page.body.starts_with(c.body_starts)) << page.body;
  }
}

}  // namespace
}  // namespace skrivo::pages

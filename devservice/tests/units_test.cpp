// Pure pieces: flags, ids and PKCE, text folding, glob patterns, HTML escaping.
#include "control.hpp"
#include "crypto.hpp"
#include "html.hpp"
#include "options.hpp"
#include "text.hpp"

#include <gtest/gtest.h>

#include <set>

namespace devservice {
namespace {

TEST(OptionsTest, ParsesEveryFlag) {
  const auto parsed =
      parse_options({"--port", "0", "--db", "/tmp/x.sqlite", "--test-control", "--notebooks-shape",
                     "items", "--auto-allow", "--access-token-seconds", "5", "--job-polls", "0"});
  ASSERT_TRUE(std::holds_alternative<Options>(parsed));
  const auto& options = std::get<Options>(parsed);
  EXPECT_EQ(options.port, 0);
  EXPECT_EQ(options.db, "/tmp/x.sqlite");
  EXPECT_TRUE(options.test_control);
  EXPECT_EQ(options.notebooks_shape, NotebooksShape::items);
  EXPECT_TRUE(options.auto_allow);
  EXPECT_EQ(options.access_token_seconds, 5);
  EXPECT_EQ(options.job_polls, 0);

  const auto defaults = std::get<Options>(parse_options({}));
  EXPECT_EQ(defaults.port, 8787);
  EXPECT_EQ(defaults.db, ":memory:");
  EXPECT_FALSE(defaults.test_control);
  EXPECT_EQ(defaults.notebooks_shape, NotebooksShape::array);
  EXPECT_EQ(defaults.job_polls, 2);
}

TEST(OptionsTest, RefusesBadFlags) {
  const std::vector<std::vector<std::string>> cases = {
      {"--port"},           {"--port", "65536"},
      {"--port", "-1"},     {"--port", "80x"},
      {"--job-polls", "a"}, {"--notebooks-shape", "x"},
      {"--verbose"},        {"--access-token-seconds", ""},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    EXPECT_TRUE(std::holds_alternative<UsageError>(parse_options(args)));
  }
  EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse_options({"--help"})));
}

TEST(CryptoTest, PkceMatchesTheRfcExample) {
  EXPECT_EQ(base64url(sha256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_TRUE(pkce_s256_matches("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
                                "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  EXPECT_FALSE(pkce_s256_matches("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXj",
                                 "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
  EXPECT_FALSE(pkce_s256_matches("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk",
                                 "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-c"));
  EXPECT_FALSE(pkce_s256_matches(
      "short", base64url(sha256("short"))));  // verifiers have at least 43 characters
  EXPECT_EQ(base64url("\xfb\xff"), "-_8");
}

TEST(CryptoTest, IdsAndTokensHaveTheirForm) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string id = new_id(1700000000000 + i);
    EXPECT_TRUE(is_id(id)) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 200U);
  EXPECT_LT(new_id(1000), new_id(2000));  // ids sort by time
  EXPECT_FALSE(is_id("0123456789ABCDEFGHIJKLMNOp"));
  EXPECT_FALSE(is_id("0123456789ABCDEFGHIJKLMNO"));
  EXPECT_NE(new_token("at_"), new_token("at_"));
  EXPECT_EQ(new_token("at_").size(), 46U);
}

TEST(TextTest, TrimAndFoldForHeadwordComparison) {
  EXPECT_EQ(trim_blank(" \t\u00a0run\u3000\n"), "run");
  EXPECT_EQ(trim_blank("  "), "");
  EXPECT_EQ(trim_blank("a b"), "a b");
  EXPECT_EQ(fold_case("RuN"), "run");
  EXPECT_EQ(fold_case("ÉCOLE"), "école");
  EXPECT_EQ(fold_case("ŁÓDŹ"), "łódź");
  EXPECT_EQ(fold_case("ΣΟΦΙΑ"), "σοφια");
  EXPECT_EQ(fold_case("ЁЛКА"), "ёлка");
  EXPECT_EQ(fold_case("کتاب"), "کتاب");
  EXPECT_EQ(code_point_count("a😀é"), 3U);
  EXPECT_FALSE(code_point_count("\xc3"));
  EXPECT_FALSE(code_point_count("\xed\xa0\x80"));  // a surrogate
  EXPECT_FALSE(code_point_count("\xc0\xaf"));      // an overlong form
}

TEST(GlobTest, MatchesWildcards) {
  const std::vector<std::tuple<const char*, const char*, bool>> cases = {
      {"/api/v1/notebooks", "/api/v1/notebooks", true},
      {"/api/v1/notebooks", "/api/v1/notebooks/x", false},
      {"/api/v1/notebooks/*/words", "/api/v1/notebooks/ABC/words", true},
      {"/api/v1/notebooks/*/words", "/api/v1/notebooks", false},
      {"/api/v1/ai/*", "/api/v1/ai/jobs/1", true},
      {"*", "/anything", true},
      {"*/words", "/a/b/words", true},
      {"/a*b*c", "/aXbYc", true},
      {"/a*b*c", "/aXbY", false},
  };
  for (const auto& [pattern, text, expected] : cases) {
    EXPECT_EQ(glob_match(pattern, text), expected) << pattern << " ~ " << text;
  }
}

TEST(HtmlTest, EscapesEverySpecialCharacter) {
  EXPECT_EQ(html::escape("<a href=\"x\">'&'</a>"),
            "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  const std::string page = html::page("<t>", "<p>ok</p>");
  EXPECT_NE(page.find("<title>&lt;t&gt;"), std::string::npos);
  EXPECT_NE(page.find("<p>ok</p>"), std::string::npos);
}

}  // namespace
}  // namespace devservice

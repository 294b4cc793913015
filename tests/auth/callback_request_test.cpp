#include <gtest/gtest.h>

#include "auth/callback_request.hpp"

namespace skrivo::auth {
namespace {

using Kind = CallbackDecision::Kind;

constexpr std::string_view kState = "q1W-e2R_t3Y4u5I6o7P8a9S0dFgHjKlZxCvBnMqWeRt";

std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string callback(std::string_view query) {
  return get("/callback?" + std::string(query));
}

std::string with_state(std::string_view rest) {
  return callback("state=" + std::string(kState) + std::string(rest));
}

struct Case {
  const char* name;
  std::string head;
  Kind kind;
  std::string code = {};
};

TEST(DecideCallback, AnswersEachRequestHeadAsTheLoopExpects) {
  const std::string wrong_by_one = [] {
    std::string s(kState);
    s.back() = 'u';
    return s;
  }();
  const std::string code_256(256, 'c');
  const Case cases[] = {
      // What is asked for, and how.
      {"browser asks for the icon", get("/favicon.ico"), Kind::not_found},
      {"root", get("/"), Kind::not_found},
      {"POST", "POST /callback?state=" + std::string(kState) + "&code=x HTTP/1.1\r\n\r\n",
       Kind::not_found},
      {"method is case-sensitive", "get /callback?state=" + std::string(kState) + "&code=x\r\n",
       Kind::not_found},
      {"no space in the first line", "GET\r\nHost: x /callback?code=1\r\n\r\n", Kind::not_found},
      {"empty head", "", Kind::not_found},
      {"two spaces leave an empty target",
       "GET  /callback?state=" + std::string(kState) + "&code=x", Kind::not_found},
      {"trailing slash", get("/callback/?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"path is case-sensitive", get("/Callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"escaped path is not the path", get("/%63allback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"double slash", get("//callback?state=" + std::string(kState) + "&code=x"), Kind::not_found},
      {"dot segments resolve", get("/a/./../callback?state=" + std::string(kState) + "&code=x"),
       Kind::code, "x"},
      {"backslash reads as slash", get("\\callback?state=" + std::string(kState) + "&code=x"),
       Kind::code, "x"},

      // Targets that do not make a valid URL after "http://127.0.0.1".
      {"port out of range", get(":65536/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"port not a number", get(":8o/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"empty host after @", get("@/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"five-part address", get(".5/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"address part above 255", get("999/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      {"forbidden host character", get("%/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},
      // ...and ones that do, so only the path decides.
      {"explicit port", get(":8080/callback?state=" + std::string(kState) + "&code=x"), Kind::code,
       "x"},
      {"longer address", get("0/callback?state=" + std::string(kState) + "&code=x"), Kind::code,
       "x"},
      {"absolute form ends up in the path",
       get("http://127.0.0.1:9/callback?state=" + std::string(kState) + "&code=x"),
       Kind::not_found},

      // State.
      {"no query", get("/callback"), Kind::wrong_link},
      {"state missing", callback("code=x"), Kind::wrong_link},
      {"state one character off", callback("state=" + wrong_by_one + "&code=x"), Kind::wrong_link},
      {"state a prefix", callback("state=" + std::string(kState.substr(0, 42)) + "&code=x"),
       Kind::wrong_link},
      {"state longer", callback("state=" + std::string(kState) + "A&code=x"), Kind::wrong_link},
      {"last state wins (wrong)", with_state("&state=other&code=x"), Kind::wrong_link},
      {"last state wins (right)", callback("state=other&code=x&state=" + std::string(kState)),
       Kind::code, "x"},
      {"state checked before error", callback("state=other&error=access_denied"), Kind::wrong_link},
      {"escaped parameter name", callback("%73tate=" + std::string(kState) + "&code=x"), Kind::code,
       "x"},

      // Declined.
      {"error", with_state("&error=access_denied"), Kind::denied},
      {"error wins over code", with_state("&code=x&error=access_denied"), Kind::denied},
      {"error with no value", with_state("&error"), Kind::denied},

      // Code.
      {"plain code", with_state("&code=abc"), Kind::code, "abc"},
      {"plus and %2B", with_state("&code=a%2Bb+c"), Kind::code, "a+b c"},
      {"last code wins", with_state("&code=first&code=second"), Kind::code, "second"},
      {"other parameters ignored",
       "GET /callback?x=1&code=k&state=" + std::string(kState) +
           "&code_x=2&&scope=a HTTP/1.1\r\n\r\n",
       Kind::code, "k"},
      {"fragment is not query", with_state("&code=k#frag&code=no"), Kind::code, "k"},
      {"256 bytes", with_state("&code=" + code_256), Kind::code, code_256},
      {"256 bytes after decoding", with_state("&code=" + std::string(256, '+')), Kind::code,
       std::string(256, ' ')},
      {"257 bytes", with_state("&code=" + code_256 + "c"), Kind::wrong_link},
      {"two-byte character makes 257 bytes", with_state("&code=" + code_256.substr(1) + "%C3%A9"),
       Kind::wrong_link},
      {"empty code", with_state("&code="), Kind::wrong_link},
      {"no code", with_state(""), Kind::wrong_link},

      // Line endings and heads that are cut short.
      {"bare LF line ends",
       "GET /callback?state=" + std::string(kState) + "&code=x HTTP/1.1\nHost: a\n\n", Kind::code,
       "x"},
      {"CR LF right after the target", "GET /callback?state=" + std::string(kState) + "&code=x\r\n",
       Kind::code, "x"},
      {"CR inside the target is dropped", with_state("&code=a\rb"), Kind::code, "ab"},
      {"no line end at all", "GET /callback?state=" + std::string(kState) + "&code=x", Kind::code,
       "x"},
      {"only the first line counts",
       "GET /favicon.ico HTTP/1.1\r\nX: /callback?state=" + std::string(kState) + "&code=x\r\n\r\n",
       Kind::not_found},

      // Bytes that are not UTF-8, anywhere in the head.
      {"not UTF-8 in a header", get("/callback?state=" + std::string(kState) + "&code=x") + "\xFF",
       Kind::drop},
      {"not UTF-8 in the method", "G\xC3T /favicon.ico\r\n\r\n", Kind::drop},
  };
  for (const Case& c : cases) {
    const CallbackDecision decision = decide_callback(c.head, kState);
    EXPECT_EQ(decision.kind, c.kind) << c.name;
    EXPECT_EQ(decision.code, c.code) << c.name;
  }
}

TEST(DecideCallback, PicksThePageForEachKind) {
  const auto page_of = [](Kind kind) { return CallbackDecision{kind, {}}.page(); };
  EXPECT_EQ(page_of(Kind::drop), std::nullopt);
  EXPECT_EQ(page_of(Kind::not_found), CallbackPage::not_found);
  EXPECT_EQ(page_of(Kind::wrong_link), CallbackPage::wrong_link);
  EXPECT_EQ(page_of(Kind::denied), CallbackPage::nothing_connected);
  EXPECT_EQ(page_of(Kind::code), CallbackPage::connected);
}

TEST(ConstantTimeEquality, NeedsTheSameLengthAndBytes) {
  EXPECT_TRUE(equal_in_constant_time("", ""));
  EXPECT_TRUE(equal_in_constant_time("abc", "abc"));
  EXPECT_FALSE(equal_in_constant_time("abc", "abd"));
  EXPECT_FALSE(equal_in_constant_time("abc", "ab"));
  EXPECT_FALSE(equal_in_constant_time("ab", "abc"));
  EXPECT_FALSE(equal_in_constant_time("", std::string_view("\0", 1)));
}

}  // namespace
}  // namespace skrivo::auth

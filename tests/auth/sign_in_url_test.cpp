#include <gtest/gtest.h>

#include "auth/form_encoding.hpp"
#include "auth/sign_in_url.hpp"

namespace skrivo::auth {
namespace {

TEST(SignInUrl, PutsTheFourParametersInOrderAfterTheConnectPath) {
  const std::string redirect = callback_redirect_uri(49152);
  EXPECT_EQ(redirect, "http://127.0.0.1:49152/callback");
  EXPECT_EQ(sign_in_url("http://127.0.0.1:8787", redirect, "st-_AZ09", "ch_-x"),
            "http://127.0.0.1:8787/connect-desktop"
            "?redirect_uri=http%3A%2F%2F127.0.0.1%3A49152%2Fcallback"
            "&state=st-_AZ09&code_challenge=ch_-x&code_challenge_method=S256");
}

TEST(SignInUrl, KeepsOnlyTheOriginOfTheWebAppAddress) {
  for (const char* origin : {"https://app.example.com", "https://app.example.com/",
                             "https://app.example.com/old/path?x=1#y"}) {
    EXPECT_EQ(sign_in_url(origin, "r", "s", "c"),
              "https://app.example.com/connect-desktop?redirect_uri=r&state=s&code_challenge=c"
              "&code_challenge_method=S256")
        << origin;
  }
}

TEST(FormEncoding, EncodesEverythingButAlphanumericsAndStarDashDotUnderscore) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"aZ09*-._", "aZ09*-._"},
      {"a b", "a+b"},
      {"~!'()+&=/:?#%", "%7E%21%27%28%29%2B%26%3D%2F%3A%3F%23%25"},
      {"\xC3\xA9\x01\x7F", "%C3%A9%01%7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(form_urlencode(c.in), c.out) << c.in;
}

TEST(FormEncoding, ParsingUndoesEncodingAndReadsPlusAsSpace) {
  const std::string original = "a+b c/é&=%";
  const auto pairs = parse_form_urlencoded("x=" + form_urlencode(original));
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].second, original);

  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(parse_form_urlencoded("&a&&b=1=2&%63=%zz%4&+=%2b"),
            (Pairs{{"a", ""}, {"b", "1=2"}, {"c", "%zz%4"}, {" ", "+"}}));
  // Bytes that are not UTF-8 come out as U+FFFD.
  EXPECT_EQ(parse_form_urlencoded("k=%FFok"), (Pairs{{"k", "\xEF\xBF\xBDok"}}));
}

}  // namespace
}  // namespace skrivo::auth

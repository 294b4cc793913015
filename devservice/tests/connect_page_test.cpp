// The web app's connect page: approval, denial, and links that must not redirect.
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace devservice::test {
namespace {

const std::string redirect = "http://127.0.0.1:51234/callback";

httplib::Params connect_query(const std::string& redirect_uri = redirect,
                              const std::string& state = "abc",
                              const std::string& method = "S256") {
  return {{"redirect_uri", redirect_uri},
          {"state", state},
          {"code_challenge", challenge_for(test_verifier)},
          {"code_challenge_method", method}};
}

// The form body as a browser sends it (application/x-www-form-urlencoded).
std::string form_body(const httplib::Params& params) {
  std::string body;
  for (const auto& [name, value] : params) {
    if (!body.empty()) body += '&';
    body += name + "=" + httplib::detail::encode_query_param(value);
  }
  return body;
}

class ConnectPageTest : public ::testing::Test {
 protected:
  RunningService service;
  httplib::Client client = service.client();
};

TEST_F(ConnectPageTest, ApprovalPageNamesTheAccountAndTheComputerAndEscapes) {
  const std::string state = "<script>alert('x')</script>&\"";
  const auto result =
      client.Get(httplib::append_query_params("/connect-desktop", connect_query(redirect, state)),
                 {{"User-Agent", "Browser <b>bold</b>"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_NE(result->get_header_value("Content-Type").find("text/html"), std::string::npos);
  const std::string& page = result->body;
  EXPECT_NE(page.find("Demo Learner"), std::string::npos);
  EXPECT_NE(page.find("demo@skrivo.test"), std::string::npos);
  EXPECT_NE(page.find("51234"), std::string::npos);
  EXPECT_NE(page.find(">Allow</button>"), std::string::npos);
  EXPECT_NE(page.find(">Deny</button>"), std::string::npos);
  EXPECT_NE(page.find("method=\"post\""), std::string::npos);
  EXPECT_EQ(page.find("<script>"), std::string::npos);
  EXPECT_EQ(page.find("<b>bold"), std::string::npos);
  EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"),
            std::string::npos);
}

TEST_F(ConnectPageTest, AllowAndDenyRedirectToTheCallback) {
  httplib::Params form = connect_query(redirect, "state-123");
  form.emplace("decision", "allow");
  const auto allowed =
      client.Post("/connect-desktop", form_body(form), "application/x-www-form-urlencoded");
  ASSERT_TRUE(allowed);
  ASSERT_EQ(allowed->status, 302);
  const std::string location = allowed->get_header_value("Location");
  EXPECT_EQ(location.rfind(redirect + "?code=", 0), 0U) << location;
  auto params = location_query(allowed);
  EXPECT_EQ(params.find("state")->second, "state-123");
  EXPECT_FALSE(params.find("code")->second.empty());
  EXPECT_EQ(params.count("error"), 0U);

  form = connect_query(redirect, "state-123");
  form.emplace("decision", "deny");
  const auto denied =
      client.Post("/connect-desktop", form_body(form), "application/x-www-form-urlencoded");
  ASSERT_TRUE(denied);
  ASSERT_EQ(denied->status, 302);
  params = location_query(denied);
  EXPECT_EQ(params.find("error")->second, "access_denied");
  EXPECT_EQ(params.find("state")->second, "state-123");
  EXPECT_EQ(params.count("code"), 0U);
}

TEST_F(ConnectPageTest, RedirectQueryIsEncodedOnTheWire) {
  httplib::Params form = connect_query(redirect, "s t+&=ä");
  form.emplace("decision", "deny");
  const std::string body = form_body(form);
  const std::string answer =
      raw_exchange(service.port(),
                   "POST /connect-desktop HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_EQ(raw_location(answer), redirect + "?error=access_denied&state=s%20t%2B%26%3D%C3%A4");
}

TEST_F(ConnectPageTest, AutoParameterDecidesAtOnce) {
  httplib::Params query = connect_query();
  query.emplace("auto", "allow");
  const auto allowed = client.Get(httplib::append_query_params("/connect-desktop", query));
  ASSERT_EQ(allowed->status, 302);
  EXPECT_EQ(location_query(allowed).count("code"), 1U);

  query = connect_query();
  query.emplace("auto", "deny");
  const auto denied = client.Get(httplib::append_query_params("/connect-desktop", query));
  ASSERT_EQ(denied->status, 302);
  EXPECT_EQ(location_query(denied).find("error")->second, "access_denied");
}

TEST(ConnectPageOptionTest, AutoAllowFlagApprovesWithoutAPage) {
  Options options = test_options();
  options.auto_allow = true;
  RunningService service(options);
  httplib::Client client = service.client();
  const auto result = client.Get(httplib::append_query_params("/connect-desktop", connect_query()));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 302);
  EXPECT_EQ(location_query(result).count("code"), 1U);
}

TEST_F(ConnectPageTest, WrongLinksGetAnErrorPageAndNoRedirect) {
  const std::vector<std::pair<const char*, httplib::Params>> cases = {
      {"https callback", connect_query("https://127.0.0.1:51234/callback")},
      {"localhost", connect_query("http://localhost:51234/callback")},
      {"other host", connect_query("http://evil.example:51234/callback")},
      {"other path", connect_query("http://127.0.0.1:51234/other")},
      {"no port", connect_query("http://127.0.0.1/callback")},
      {"port zero", connect_query("http://127.0.0.1:0/callback")},
      {"port too big", connect_query("http://127.0.0.1:70000/callback")},
      {"query in redirect", connect_query("http://127.0.0.1:51234/callback?x=1")},
      {"userinfo trick", connect_query("http://127.0.0.1:51234@evil.example/callback")},
      {"plain method", connect_query(redirect, "abc", "plain")},
      {"empty state", connect_query(redirect, "")},
      {"nothing", {}},
  };
  for (const auto& [name, query] : cases) {
    SCOPED_TRACE(name);
    httplib::Params with_auto = query;
    with_auto.emplace("auto", "allow");
    const auto result = client.Get(httplib::append_query_params("/connect-desktop", with_auto));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_FALSE(result->has_header("Location"));
    EXPECT_NE(result->body.find("not valid"), std::string::npos);
  }
  httplib::Params bad_challenge = connect_query();
  bad_challenge.erase("code_challenge");
  bad_challenge.emplace("code_challenge", "short");
  bad_challenge.emplace("decision", "allow");
  const auto posted = client.Post("/connect-desktop", form_body(bad_challenge),
                                  "application/x-www-form-urlencoded");
  EXPECT_EQ(posted->status, 400);
  EXPECT_FALSE(posted->has_header("Location"));
}

}  // namespace
}  // namespace devservice::test

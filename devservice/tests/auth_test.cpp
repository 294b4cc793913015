// Sign-in, token exchange with PKCE, refresh rotation, logout and the 401 rules.
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace devservice::test {
namespace {

using json = nlohmann::json;

const std::string redirect = "http://127.0.0.1:45678/callback";

json exchange_body(const std::string& code, const std::string& verifier = test_verifier,
                   const std::string& redirect_uri = redirect) {
  return {{"code", code},
          {"codeVerifier", verifier},
          {"redirectUri", redirect_uri},
          {"device", device_json()}};
}

class AuthTest : public ::testing::Test {
 protected:
  RunningService service;
  httplib::Client client = service.client();
};

TEST_F(AuthTest, BrowserFlowGivesASessionThatOpensTheApi) {
  const json session = sign_in(client);
  ASSERT_TRUE(session["accessToken"].is_string());
  ASSERT_TRUE(session["refreshToken"].is_string());
  EXPECT_TRUE(session["expiresIn"].is_number_unsigned());
  EXPECT_EQ(session["expiresIn"].get<std::uint64_t>(), 3600U);
  EXPECT_EQ(session["user"]["id"], "DEMOUSER000000000000000001");
  EXPECT_EQ(session["user"]["email"], "demo@skrivo.test");
  EXPECT_TRUE(session["user"]["displayName"].is_string());

  const auto notebooks = client.Get("/api/v1/notebooks", bearer(session["accessToken"]));
  ASSERT_TRUE(notebooks);
  EXPECT_EQ(notebooks->status, 200);
}

TEST_F(AuthTest, CodeIsSingleUse) {
  const std::string code = approve(client, redirect);
  const auto first = post_json(client, "/api/v1/auth/desktop/token", exchange_body(code));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  const auto second = post_json(client, "/api/v1/auth/desktop/token", exchange_body(code));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 400);
  EXPECT_EQ(body_of(second)["code"], "invalid_grant");
}

TEST_F(AuthTest, ExchangeRefusesAWrongProof) {
  struct Case {
    const char* name;
    std::string verifier;
    std::string redirect_uri;
  };
  const std::vector<Case> cases = {
      {"another verifier", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", redirect},
      {"the challenge itself as verifier", challenge_for(test_verifier), redirect},
      {"another port", test_verifier, "http://127.0.0.1:45679/callback"},
      {"another path", test_verifier, "http://127.0.0.1:45678/callback/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string code = approve(client, redirect);
    const auto result = post_json(client, "/api/v1/auth/desktop/token",
                                  exchange_body(code, c.verifier, c.redirect_uri));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(body_of(result)["code"], "invalid_grant");
  }
}

TEST_F(AuthTest, ExpiredCodeIsRefused) {
  ASSERT_EQ(post_json(client, "/__test/config", {{"codeSeconds", 0}})->status, 200);
  const std::string code = approve(client, redirect);
  const auto result = post_json(client, "/api/v1/auth/desktop/token", exchange_body(code));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 400);
  EXPECT_EQ(body_of(result)["code"], "invalid_grant");
}

TEST_F(AuthTest, MalformedExchangeBodiesAreRefusedWithACode) {
  const std::string code = approve(client, redirect);
  json no_device = exchange_body(code);
  no_device.erase("device");
  json device_without_id = exchange_body(code);
  device_without_id["device"].erase("deviceId");
  json numeric_code = exchange_body(code);
  numeric_code["code"] = 42;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{not json", "invalid_json"},
      {"[1,2]", "invalid_request"},
      {"", "invalid_json"},
      {no_device.dump(), "invalid_request"},
      {device_without_id.dump(), "invalid_request"},
      {numeric_code.dump(), "invalid_request"},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body);
    const auto result = client.Post("/api/v1/auth/desktop/token", body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(body_of(result)["code"], expected);
  }
  // None of those used the code up.
  EXPECT_EQ(post_json(client, "/api/v1/auth/desktop/token", exchange_body(code))->status, 200);
}

TEST_F(AuthTest, RefreshRotatesTheRefreshToken) {
  const json first = sign_in(client);
  const auto refreshed =
      post_json(client, "/api/v1/auth/refresh", {{"refreshToken", first["refreshToken"]}});
  ASSERT_TRUE(refreshed);
  ASSERT_EQ(refreshed->status, 200);
  const json second = body_of(refreshed);
  EXPECT_NE(second["refreshToken"], first["refreshToken"]);
  EXPECT_NE(second["accessToken"], first["accessToken"]);
  EXPECT_EQ(second["user"]["id"], first["user"]["id"]);
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(second["accessToken"]))->status, 200);

  const auto replayed =
      post_json(client, "/api/v1/auth/refresh", {{"refreshToken", first["refreshToken"]}});
  ASSERT_TRUE(replayed);
  EXPECT_EQ(replayed->status, 401);
  EXPECT_TRUE(body_of(replayed)["code"].is_string());
  EXPECT_EQ(
      post_json(client, "/api/v1/auth/refresh", {{"refreshToken", second["refreshToken"]}})->status,
      200);
}

TEST_F(AuthTest, LogoutRevokesAccessAndRefreshTokens) {
  const json session = sign_in(client);
  const json other = mint(client);
  const auto logout = client.Post("/api/v1/auth/logout", bearer(session["accessToken"]), "", "");
  ASSERT_TRUE(logout);
  EXPECT_EQ(logout->status, 204);
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(session["accessToken"]))->status, 401);
  EXPECT_EQ(post_json(client, "/api/v1/auth/refresh", {{"refreshToken", session["refreshToken"]}})
                ->status,
            401);
  // Another session of the same account is untouched.
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(other["accessToken"]))->status, 200);
}

TEST_F(AuthTest, LogoutWithoutBodyOrContentLengthWorks) {
  const json session = mint(client);
  // A bare POST as some HTTP clients send it: no body and no Content-Length.
  httplib::Request request;
  request.method = "POST";
  request.path = "/api/v1/auth/logout";
  request.headers = bearer(session["accessToken"]);
  const auto result = client.send(request);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 204);
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(session["accessToken"]))->status, 401);
}

TEST_F(AuthTest, EveryAuthorisedEndpointRefusesBadTokens) {
  const json revoked = mint(client);
  client.Post("/api/v1/auth/logout", bearer(revoked["accessToken"]), "", "");
  const json expiring = mint(client, {{"accessTokenSeconds", 1}});
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  const std::vector<std::pair<std::string, httplib::Headers>> callers = {
      {"no header", {}},
      {"not bearer", {{"Authorization", "Basic dXNlcjpwYXNz"}}},
      {"unknown", bearer("at_nope")},
      {"expired", bearer(expiring["accessToken"])},
      {"revoked", bearer(revoked["accessToken"])},
      {"refresh token as access token", bearer(expiring["refreshToken"])},
  };
  const json card_body = {{"notebookId", "DEMONOTEBOOKENGLISH0000001"}, {"words", {"run"}}};
  const json word_body = {{"items", {{{"headword", "run"}}}}};
  for (const auto& [name, headers] : callers) {
    SCOPED_TRACE(name);
    std::vector<httplib::Result> results;
    results.push_back(client.Get("/api/v1/notebooks", headers));
    results.push_back(
        client.Post("/api/v1/ai/cards", headers, card_body.dump(), "application/json"));
    results.push_back(client.Get("/api/v1/ai/jobs/01J00000000000000000000000", headers));
    results.push_back(client.Post("/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words", headers,
                                  word_body.dump(), "application/json"));
    results.push_back(client.Post("/api/v1/auth/logout", headers, "", ""));
    for (const auto& result : results) {
      ASSERT_TRUE(result);
      EXPECT_EQ(result->status, 401);
      EXPECT_TRUE(body_of(result)["code"].is_string());
    }
  }
  // Nothing was added by the refused calls.
  const json session = mint(client);
  EXPECT_EQ(
      body_of(client.Get("/api/v1/notebooks", bearer(session["accessToken"])))[0]["wordCount"], 0);
}

TEST_F(AuthTest, ShortLivedTokensExpireAndRefreshRenewsThem) {
  ASSERT_EQ(post_json(client, "/__test/config", {{"accessTokenSeconds", 1}})->status, 200);
  const json session = sign_in(client);
  EXPECT_EQ(session["expiresIn"], 1);
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(session["accessToken"]))->status, 200);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(session["accessToken"]))->status, 401);
  const json renewed = body_of(
      post_json(client, "/api/v1/auth/refresh", {{"refreshToken", session["refreshToken"]}}));
  EXPECT_EQ(client.Get("/api/v1/notebooks", bearer(renewed["accessToken"]))->status, 200);
}

}  // namespace
}  // namespace devservice::test

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "api/auth_session.hpp"
#include "api/notebooks.hpp"
#include "api/service_client.hpp"
#include "fakes/fake_platform.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;
using testing::answer;
using testing::header;

TEST(ViewErrors, FailedAnswersMapInTheirOrder) {
  struct Case {
    int status;
    std::optional<std::string> code;
    ViewError expected;
  };
  const Case cases[] = {
      {409, std::nullopt, ViewError::duplicate},
      {409, "notebook_not_found", ViewError::duplicate},
      {400, "duplicate_headword", ViewError::duplicate},
      {429, std::nullopt, ViewError::ai_unavailable},
      {503, "duplicate_headword", ViewError::duplicate},
      {503, std::nullopt, ViewError::ai_unavailable},
      {400, "ai_disabled", ViewError::ai_unavailable},
      {402, "ai_quota_exceeded", ViewError::ai_unavailable},
      {400, "email_unverified", ViewError::ai_unavailable},
      {404, "notebook_not_found", ViewError::no_notebook},
      {404, std::nullopt, ViewError::error},
      {404, "other", ViewError::error},
      {401, std::nullopt, ViewError::signed_out},
      {401, "ai_disabled", ViewError::ai_unavailable},
      {500, std::nullopt, ViewError::error},
      {400, "notebook_not_found", ViewError::error},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map_failed_answer(c.status, c.code), c.expected)
        << c.status << " " << c.code.value_or("-");
  }
}

TEST(ViewErrors, OnlyAStringCodeOfAJsonObjectCounts) {
  EXPECT_EQ(service_error_code(R"({"code":"duplicate_headword"})"), "duplicate_headword");
  EXPECT_EQ(service_error_code(R"({"code":409})"), std::nullopt);
  EXPECT_EQ(service_error_code("<html>busy</html>"), std::nullopt);
  EXPECT_EQ(service_error_code(R"(["code"])"), std::nullopt);
  EXPECT_EQ(service_error_code(""), std::nullopt);
}

TEST(AuthSessionAnswer, IsReadStrictly) {
  auto full = parse_auth_session(
      R"({"accessToken":"a","expiresIn":60,"refreshToken":"r","user":{"id":"u","email":"e","displayName":"d"},"x":1})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->access_token, "a");
  EXPECT_EQ(full->expires_in, 60u);
  EXPECT_EQ(full->refresh_token, "r");
  EXPECT_EQ(full->user->id, "u");

  auto bare =
      parse_auth_session(R"({"accessToken":"a","expiresIn":0,"refreshToken":null,"user":null})");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->refresh_token);
  EXPECT_FALSE(bare->user);

  const char* unreadable[] = {
      R"({"accessToken":"a","expiresIn":60,"accessToken":"b"})",
      R"({"accessToken":"a","expiresIn":60,"user":{"id":"u","id":"v","email":"e","displayName":"d"}})",
      R"({"accessToken":"a"})",
      R"({"accessToken":"a","expiresIn":-1})",
      R"({"accessToken":"a","expiresIn":1.5})",
      R"({"accessToken":"a","expiresIn":"60"})",
      R"({"accessToken":"a","expiresIn":60,"refreshToken":5})",
      R"({"accessToken":"a","expiresIn":60,"user":{"id":"u"}})",
      "",
      "[]",
  };
  for (const char* text : unreadable) EXPECT_FALSE(parse_auth_session(text)) << text;
}

TEST(Notebooks, TheListComesFromAnArrayOrAnItemsArray) {
  EXPECT_EQ(notebook_list(Json::parse(R"([{"id":"A"}])")).size(), 1u);
  EXPECT_EQ(notebook_list(Json::parse(R"({"items":[{"id":"A"},{"id":"B"}]})")).size(), 2u);
  EXPECT_TRUE(notebook_list(Json::parse(R"({"notebooks":[{"id":"A"}]})")).empty());
  EXPECT_TRUE(notebook_list(Json::parse(R"({"items":{}})")).empty());
  EXPECT_TRUE(notebook_list(Json::parse("null")).empty());
}

TEST(Notebooks, ChoosesTheStoredThenTheDefaultThenTheFirst) {
  const auto list = [](const char* text) { return notebook_list(Json::parse(text)); };
  struct Case {
    const char* notebooks;
    std::optional<std::string> stored;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {R"([{"id":"A"},{"id":"B","isDefault":true}])", "A", "A"},
      {R"([{"id":"A"},{"id":"B","isDefault":true}])", "gone", "B"},
      {R"([{"id":"A"},{"id":"B","isDefault":true}])", "a", "B"},
      {R"([{"id":"A","isDefault":"true"},{"id":"B"}])", std::nullopt, "A"},
      {R"([{"id":"A"},{"id":"B","isDefault":true},{"id":"C","isDefault":true}])", std::nullopt,
       "B"},
      {R"([{"id":7,"isDefault":true},{"id":"B"}])", std::nullopt, std::nullopt},
      {R"([])", "A", std::nullopt},
      {R"([null,{"id":"B"}])", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_notebook(list(c.notebooks), c.stored), c.expected) << c.notebooks;
  }
}

class Service : public ::testing::Test {
 protected:
  void sign_in(const std::string& refresh = "r1") {
    fake.credentials.secret = format_saved_session({refresh, User{"u1", "ana@example.com", "Ana"}});
  }
  // The refresh endpoint hands out numbered tokens; everything else follows `api`.
  void script(std::function<Result<platform::HttpResponse>(const platform::HttpRequest&,
                                                           const std::string&)>
                  api,
              int refresh_status = 200) {
    fake.http.handler =
        [this, api,
         refresh_status](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
      if (request.url.ends_with("/auth/refresh")) {
        if (refresh_status != 200) return answer(refresh_status);
        const int n = ++refreshes;
        return answer(200, R"({"accessToken":"t)" + std::to_string(n) +
                               R"(","expiresIn":3600,"refreshToken":"r)" + std::to_string(n + 1) +
                               R"("})");
      }
      const std::string auth = header(request, "Authorization");
      return api(request, auth.size() > 7 ? auth.substr(7) : "");
    };
  }

  testing::FakePlatform fake;
  ServiceClient client{"http://api.test/api/v1", fake.http, fake.credentials, fake.system};
  std::atomic<int> refreshes{0};
};

TEST_F(Service, WithoutASessionNothingIsSent) {
  auto result = client.request("GET", "/notebooks", std::nullopt, false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ViewError::signed_out);
  EXPECT_TRUE(fake.http.requests().empty());
}

TEST_F(Service, AFreshStartRefreshesOnceThenUsesTheToken) {
  sign_in();
  script([](const auto&, const std::string& token) {
    return answer(200, R"({"token":")" + token + "\"}");
  });
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false)->at("token"), "t1");
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false)->at("token"), "t1");
  EXPECT_EQ(refreshes, 1);
  // The rotated refresh token is saved with the known user.
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->refresh_token, "r2");
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->user.id, "u1");
}

TEST_F(Service, TheTokenMarginIsThirtySeconds) {
  sign_in();
  script([](const auto&, const std::string&) { return answer(204); });
  AuthSession session{"t0", 60, "r1", User{"u1", "e", "d"}};
  client.adopt_session(session);
  fake.system.monotonic += std::chrono::seconds(29);  // 31 s left
  ASSERT_TRUE(client.access_token());
  EXPECT_EQ(refreshes, 0);
  fake.system.monotonic += std::chrono::seconds(1);  // exactly 30 s left
  EXPECT_EQ(*client.access_token(), "t1");
  EXPECT_EQ(refreshes, 1);
}

TEST_F(Service, AnswersOfSuccessAreReadAsJson) {
  sign_in();
  int status = 204;
  std::string body;
  script([&](const auto&, const std::string&) { return answer(status, body); });
  EXPECT_TRUE(client.request("POST", "/x", Json::object(), false)->is_null());
  status = 200;
  body = "";
  EXPECT_EQ(client.request("GET", "/x", std::nullopt, false).error(), ViewError::error);
  body = "not json";
  EXPECT_EQ(client.request("GET", "/x", std::nullopt, false).error(), ViewError::error);
  fake.http.handler = [](const auto&) -> Result<platform::HttpResponse> {
    return platform::HttpResponse{200, R"({"part)", false, {}};
  };
  EXPECT_EQ(client.request("GET", "/x", std::nullopt, false).error(), ViewError::error);
}

TEST_F(Service, A401IsRefreshedAndRetriedWithTheSameKey) {
  sign_in();
  client.adopt_session({"stale", 3600, "r1", User{"u1", "e", "d"}});
  script([](const auto&, const std::string& token) {
    return token == "stale" ? answer(401) : answer(201, R"([{"id":"W"}])");
  });
  auto result = client.request("POST", "/notebooks/N/words", Json::object(), true);
  ASSERT_TRUE(result);
  auto requests = fake.http.requests();
  ASSERT_EQ(requests.size(), 3u);  // the POST, the refresh, the retry
  EXPECT_EQ(header(requests[0], "Idempotency-Key"), header(requests[2], "Idempotency-Key"));
  EXPECT_EQ(header(requests[0], "Idempotency-Key").size(), 36u);
  EXPECT_EQ(header(requests[0], "Content-Type"), "application/json");
  EXPECT_EQ(header(requests[1], "Authorization"), "");

  ASSERT_TRUE(client.request("POST", "/notebooks/N/words", Json::object(), true));
  EXPECT_NE(header(fake.http.requests()[3], "Idempotency-Key"),
            header(requests[0], "Idempotency-Key"));
}

TEST_F(Service, A401AfterTheRefreshGivesSignedOut) {
  sign_in();
  client.adopt_session({"stale", 3600, "r1", User{"u1", "e", "d"}});
  script([](const auto&, const std::string&) { return answer(401); });
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false).error(),
            ViewError::signed_out);
  EXPECT_EQ(fake.http.requests().size(), 3u);
  EXPECT_EQ(refreshes, 1);
  EXPECT_TRUE(client.current_user());  // the session stays as the refresh left it
}

TEST_F(Service, ARefreshWithoutConnectionGivesOfflineAndKeepsTheSession) {
  sign_in();
  fake.http.handler = [](const auto&) -> Result<platform::HttpResponse> {
    return fail("connection refused");
  };
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false).error(), ViewError::offline);
  EXPECT_TRUE(fake.credentials.secret);
}

TEST_F(Service, ARefreshRefusedWith403WipesTheStoredSession) {
  sign_in();
  script([](const auto&, const std::string&) { return answer(200, "[]"); }, 403);
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false).error(),
            ViewError::signed_out);
  EXPECT_FALSE(fake.credentials.secret);
  EXPECT_FALSE(client.current_user());
  const auto sent = fake.http.requests().size();
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false).error(),
            ViewError::signed_out);
  EXPECT_EQ(fake.http.requests().size(), sent);
}

TEST_F(Service, ARefreshThatKeepsTheOldTokenAndUserSavesThemAgain) {
  sign_in("keep-me");
  fake.http.handler = [](const platform::HttpRequest& request) {
    return request.url.ends_with("/auth/refresh")
               ? answer(200, R"({"accessToken":"t","expiresIn":0,"refreshToken":null})")
               : answer(204);
  };
  ASSERT_TRUE(client.request("GET", "/x", std::nullopt, false));
  ASSERT_TRUE(client.request("GET", "/x", std::nullopt, false));
  EXPECT_EQ(fake.http.count("/auth/refresh"), 2u);  // expiresIn 0 is renewed on the next call
  auto saved = parse_saved_session(*fake.credentials.secret);
  EXPECT_EQ(saved->refresh_token, "keep-me");
  EXPECT_EQ(saved->user.email, "ana@example.com");
}

// A session the store refused lives on in memory and is stored by the next call that needs a
// token; otherwise the next start would read a refresh token the service has already spent.
TEST_F(Service, ASessionTheStoreRefusedIsStoredByTheNextCall) {
  sign_in();
  script([](const auto&, const std::string& token) {
    return answer(200, R"({"token":")" + token + "\"}");
  });
  fake.credentials.save_error = "credential store unavailable";
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false)->at("token"), "t1");
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->refresh_token, "r1");
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false)->at("token"), "t1");

  fake.credentials.save_error.reset();
  EXPECT_EQ(client.request("GET", "/notebooks", std::nullopt, false)->at("token"), "t1");
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->refresh_token, "r2");

  // The same for a sign-in.
  fake.credentials.save_error = "credential store unavailable";
  client.adopt_session({"t9", 3600, "r9", User{"u2", "bo@example.com", "Bo"}});
  fake.credentials.save_error.reset();
  EXPECT_EQ(*client.access_token(), "t9");
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->refresh_token, "r9");
  EXPECT_EQ(parse_saved_session(*fake.credentials.secret)->user.id, "u2");
}

// A sign-out while a refresh waits for its answer: the refreshed session must not come back to
// the store afterwards (the next start would be signed in again), nor serve the call that waited.
TEST_F(Service, ASignOutDuringARefreshThrowsTheRefreshAway) {
  sign_in();
  std::promise<void> refresh_asked;
  fake.http.handler = [&](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
    if (request.url.ends_with("/auth/refresh")) {
      refresh_asked.set_value();
      // The answer comes only once the sign-out has begun: it then waits for the session lock
      // this refresh holds.
      const auto give_up = std::chrono::steady_clock::now() + 10s;
      while (client.sign_outs_begun() == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
          ADD_FAILURE() << "the sign-out never began";
          break;
        }
        std::this_thread::yield();
      }
      return answer(200, R"({"accessToken":"t1","expiresIn":3600,"refreshToken":"r2"})");
    }
    return answer(200, "[]");
  };
  auto call = std::async(std::launch::async, [this] {
    return client.request("GET", "/notebooks", std::nullopt, false);
  });
  refresh_asked.get_future().wait();
  auto sign_out = std::async(std::launch::async, [this] { client.forget_session(); });
  sign_out.get();
  const auto result = call.get();

  EXPECT_FALSE(fake.credentials.secret) << "the refreshed session came back to the store";
  EXPECT_FALSE(client.current_user());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), ViewError::signed_out);
  EXPECT_EQ(fake.http.count("/notebooks"), 0u) << "the thrown-away token was used";
  EXPECT_EQ(client.access_token().error(), ViewError::signed_out);
}

}  // namespace
}  // namespace skrivo

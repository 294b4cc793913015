// The core's account commands against the local service over real HTTP on loopback, through the
// system's own client (libcurl, WinHTTP).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/command_fixture.hpp"
#include "devservice/testing/devservice_process.hpp"
#include "native/native_http.hpp"

namespace skrivo {
namespace {

using testing::header;

class ServiceFlow : public testing::CommandFixture {
 protected:
  ServiceFlow() {
    config.api_origin = service.base_url();
    config.app_origin = service.base_url();
    http = testing::make_native_http_client();
    fake.http.handler = [this](const platform::HttpRequest& request) {
      return http->send(request);
    };
    auto session = service.mint_session();
    auto user = user_from_json(session.at("user"));
    fake.credentials.secret =
        format_saved_session({session.at("refreshToken").get<std::string>(), *user});
  }

  std::string english_notebook() {
    auto snapshot = call(WindowLabel::popup, "state");
    return snapshot->at("notebookId").get<std::string>();
  }

  devservice::DevserviceProcess service;
  std::unique_ptr<platform::HttpClient> http;
};

TEST_F(ServiceFlow, LooksUpAddsAndSignsOut) {
  runtime().set_delay_hook([](TaskRuntime::Duration) { return std::chrono::milliseconds(1); });
  auto snapshot = call(WindowLabel::popup, "state");
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->at("connected").get<bool>());
  ASSERT_EQ(snapshot->at("notebooks").size(), 2u);
  const std::string notebook = snapshot->at("notebookId").get<std::string>();

  auto card =
      call(WindowLabel::popup, "lookup",
           R"({"notebookId":")" + notebook + R"(","headword":"mice","hint":"Two mice ran."})");
  ASSERT_TRUE(card) << card.error();
  EXPECT_EQ(card->at("lemma"), "mouse");
  EXPECT_FALSE(card->at("meanings").empty());

  const std::string add = R"({"notebookId":")" + notebook +
                          R"(","word":{"headword":" mouse ","memo":"Seen in Fixture"}})";
  auto id = call(WindowLabel::popup, "add_word", add);
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(id->get<std::string>().size(), 26u);
  EXPECT_EQ(call(WindowLabel::popup, "add_word", add).error(), "duplicate");

  auto recent = call(WindowLabel::panel, "recent");
  ASSERT_EQ(recent->size(), 1u);
  EXPECT_EQ(recent->at(0).at("headword"), "mouse");

  const std::string refresh_token = parse_saved_session(*fake.credentials.secret)->refresh_token;
  ASSERT_TRUE(call(WindowLabel::settings, "disconnect"));
  EXPECT_FALSE(call(WindowLabel::popup, "state")->at("connected").get<bool>());
  // The service no longer honours the session that was signed out.
  Json body = Json::object();
  body["refreshToken"] = refresh_token;
  auto refused = http->send({"POST",
                             service.api_url() + "/auth/refresh",
                             {{"Content-Type", "application/json"}},
                             body.dump()});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
}

TEST_F(ServiceFlow, A401IsRefreshedAndTheRetryCarriesTheSameKey) {
  const std::string notebook = english_notebook();
  service.clear_requests();
  service.add_fault({{"method", "POST"}, {"path", "/api/v1/notebooks/*/words"}, {"status", 401}});
  auto id = call(WindowLabel::popup, "add_word",
                 R"({"notebookId":")" + notebook + R"(","word":{"headword":"serendipity"}})");
  ASSERT_TRUE(id) << id.error();
  std::vector<std::string> keys;
  int refreshes = 0;
  for (const auto& request : service.requests()) {
    if (request.at("path").get<std::string>().ends_with("/words")) {
      keys.push_back(request.at("headers").value(
          "Idempotency-Key", request.at("headers").value("idempotency-key", "")));
    }
    if (request.at("path") == "/api/v1/auth/refresh") ++refreshes;
  }
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0], keys[1]);
  EXPECT_EQ(keys[0].size(), 36u);
  EXPECT_EQ(refreshes, 1);
}

// The client keeps its connections and handles between requests; nothing of one request (its
// method, body or headers) may reach the next.
TEST_F(ServiceFlow, EachRequestArrivesAsSentOverReusedConnections) {
  const std::string base = service.api_url();
  const std::vector<platform::HttpRequest> sent = {
      {"POST",
       base + "/notebooks",
       {{"Content-Type", "application/json"}, {"Idempotency-Key", "k-1"}},
       R"({"a":1})"},
      {"DELETE", base + "/notebooks/x", {{"X-Probe", "two"}}, std::nullopt},
      {"GET", base + "/notebooks", {}, std::nullopt},
      {"POST", base + "/auth/logout", {}, std::nullopt},
      {"GET", base + "/notebooks?second=1", {}, std::nullopt},
  };
  service.clear_requests();
  for (const auto& request : sent) ASSERT_TRUE(http->send(request));
  const auto seen = service.requests();
  ASSERT_EQ(seen.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(sent[i].method + " " + sent[i].url);
    const auto& headers = seen[i].at("headers");
    EXPECT_EQ(seen[i].at("method"), sent[i].method);
    EXPECT_EQ(seen[i].at("body"), sent[i].body.value_or(""));
    EXPECT_EQ(headers.value("User-Agent", ""), "Skrivo-Desktop/0.1.1");
    // libcurl gives a POST without a type its form type of its own; a JSON type must not linger.
    EXPECT_EQ(headers.value("Content-Type", "") == "application/json", i == 0);
    for (const char* name : {"Idempotency-Key", "X-Probe"}) {
      const bool expected = std::any_of(sent[i].headers.begin(), sent[i].headers.end(),
                                        [&](const auto& header) { return header.first == name; });
      EXPECT_EQ(headers.contains(name), expected) << name;
    }
  }
}

TEST_F(ServiceFlow, FailedAnswersBecomeViewErrors) {
  const std::string notebook = english_notebook();
  struct Case {
    nlohmann::json rule;
    std::string expected;
  };
  const Case cases[] = {
      {{{"status", 409}}, "duplicate"},
      {{{"status", 429}}, "ai_unavailable"},
      {{{"status", 400}, {"code", "email_unverified"}}, "ai_unavailable"},
      {{{"status", 404}, {"code", "notebook_not_found"}}, "no_notebook"},
      {{{"status", 404}}, "error"},
      {{{"status", 500}}, "error"},
      {{{"action", "empty"}, {"status", 200}}, "error"},
      {{{"action", "non_json"}, {"status", 200}}, "error"},
      {{{"action", "drop"}}, "offline"},
  };
  for (const Case& c : cases) {
    nlohmann::json rule = c.rule;
    rule["path"] = "/api/v1/ai/cards";
    service.add_fault(rule);
    auto result = call(WindowLabel::popup, "lookup",
                       R"({"notebookId":")" + notebook + R"(","headword":"run","hint":null})");
    ASSERT_FALSE(result) << rule.dump();
    EXPECT_EQ(result.error(), c.expected) << rule.dump();
  }
}

}  // namespace
}  // namespace skrivo

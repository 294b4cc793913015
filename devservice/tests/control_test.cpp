// The test-control endpoints: scripted faults, the request log, settings and reset.
#include "test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace devservice::test {
namespace {

using json = nlohmann::json;

class ControlTest : public ::testing::Test {
 protected:
  RunningService service;
  httplib::Client client = service.client();
  std::string token = mint(client)["accessToken"];

  httplib::Result fault(const json& rule) { return post_json(client, "/__test/faults", rule); }
  httplib::Result notebooks() { return client.Get("/api/v1/notebooks", bearer(token)); }
};

TEST_F(ControlTest, StatusFaultAnswersForTheNextNRequestsOnly) {
  const auto added = fault({{"method", "GET"},
                            {"path", "/api/v1/notebooks"},
                            {"status", 503},
                            {"code", "ai_disabled"},
                            {"times", 2}});
  ASSERT_EQ(added->status, 201);
  EXPECT_TRUE(body_of(added)["id"].is_string());
  for (int i = 0; i < 2; ++i) {
    const auto result = notebooks();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 503);
    EXPECT_EQ(body_of(result)["code"], "ai_disabled");
  }
  EXPECT_EQ(notebooks()->status, 200);
  EXPECT_TRUE(body_of(client.Get("/__test/faults")).empty());
}

TEST_F(ControlTest, FaultWithoutCodeHasNoCodeMember) {
  fault({{"path", "/api/v1/notebooks"}, {"status", 409}});
  const auto result = notebooks();
  EXPECT_EQ(result->status, 409);
  const json body = body_of(result);
  ASSERT_TRUE(body.is_object());
  EXPECT_FALSE(body.contains("code"));
}

TEST_F(ControlTest, FaultsMatchMethodAndPathPattern) {
  fault({{"method", "POST"}, {"path", "/api/v1/notebooks/*/words"}, {"status", 429}});
  EXPECT_EQ(notebooks()->status, 200);  // another path
  const json body = {{"items", {{{"headword", "x"}}}}};
  EXPECT_EQ(client.Get("/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words", bearer(token))->status,
            405);  // another method
  EXPECT_EQ(
      post_json(client, "/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words", body, token)->status,
      429);
  EXPECT_EQ(
      post_json(client, "/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words", body, token)->status,
      201);
}

TEST_F(ControlTest, BodyFaultsSendWhatTheyScript) {
  fault({{"path", "/api/v1/notebooks"}, {"action", "empty"}});
  auto result = notebooks();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_TRUE(result->body.empty());

  fault({{"path", "/api/v1/notebooks"}, {"action", "empty"}, {"status", 500}});
  result = notebooks();
  EXPECT_EQ(result->status, 500);
  EXPECT_TRUE(result->body.empty());

  fault({{"path", "/api/v1/notebooks"}, {"action", "non_json"}, {"status", 404}});
  result = notebooks();
  EXPECT_EQ(result->status, 404);
  EXPECT_TRUE(body_of(result).is_discarded());
  EXPECT_FALSE(result->body.empty());
}

TEST_F(ControlTest, DropClosesTheConnectionWithoutAnAnswer) {
  fault({{"path", "/api/v1/notebooks"}, {"action", "drop"}});
  const auto dropped = notebooks();
  EXPECT_FALSE(dropped);
  EXPECT_EQ(notebooks()->status, 200);
}

TEST_F(ControlTest, LoseAnswerDoesTheWorkButSendsNoAnswer) {
  const std::string words = "/api/v1/notebooks/DEMONOTEBOOKENGLISH0000001/words";
  fault({{"method", "POST"}, {"path", words}, {"action", "lose_answer"}});
  const json body = {{"items", json::array({{{"headword", "lost"}}})}};
  EXPECT_FALSE(post_json(client, words, body, token, "lost-answer-1"));
  // The word was added: the same key gets the first answer again, and a new key a duplicate.
  const auto again = post_json(client, words, body, token, "lost-answer-1");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 201);
  EXPECT_EQ(again->get_header_value("Idempotent-Replayed"), "true");
  EXPECT_EQ(post_json(client, words, body, token, "lost-answer-2")->status, 409);
}

TEST_F(ControlTest, DelayHoldsTheAnswer) {
  fault({{"path", "/api/v1/notebooks"}, {"delayMs", 400}});
  const auto start = std::chrono::steady_clock::now();
  const auto result = notebooks();
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);  // a delay alone serves the request as usual
  EXPECT_GE(waited, std::chrono::milliseconds(400));

  fault({{"path", "/api/v1/notebooks"}, {"delayMs", 1500}});
  httplib::Client impatient = service.client();
  impatient.set_read_timeout(std::chrono::milliseconds(300));
  EXPECT_FALSE(impatient.Get("/api/v1/notebooks", bearer(token)));
}

TEST_F(ControlTest, MalformedFaultsAreRefused) {
  for (const json& rule :
       {json{{"status", 500}}, json{{"path", "no-slash"}, {"status", 500}}, json{{"path", "/x"}},
        json{{"path", "/x"}, {"status", 99}}, json{{"path", "/x"}, {"status", 500}, {"times", 0}},
        json{{"path", "/x"}, {"action", "explode"}}, json{{"path", "/x"}, {"status", "500"}},
        json{{"path", "/x"}, {"status", 500}, {"extra", 1}}}) {
    SCOPED_TRACE(rule.dump());
    const auto result = fault(rule);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(body_of(result)["code"], "invalid_fault");
  }
}

TEST_F(ControlTest, RequestLogHoldsWhatTheServiceReceived) {
  post_json(client, "/api/v1/ai/cards",
            {{"notebookId", "DEMONOTEBOOKENGLISH0000001"}, {"words", {"run"}}}, token, "key-123");
  client.Get("/api/v1/notebooks?x=1", bearer(token));
  const json log = body_of(client.Get("/__test/requests"));
  ASSERT_EQ(log.size(), 2U);  // control calls are not logged
  EXPECT_EQ(log[0]["method"], "POST");
  EXPECT_EQ(log[0]["path"], "/api/v1/ai/cards");
  EXPECT_EQ(log[0]["headers"]["Idempotency-Key"], "key-123");
  EXPECT_EQ(log[0]["headers"]["Authorization"], "Bearer " + token);
  EXPECT_EQ(json::parse(log[0]["body"].get<std::string>())["words"][0], "run");
  EXPECT_EQ(log[1]["path"], "/api/v1/notebooks");
  EXPECT_EQ(log[1]["query"], "x=1");

  ASSERT_EQ(client.Delete("/__test/requests")->status, 200);
  EXPECT_TRUE(body_of(client.Get("/__test/requests")).empty());
}

TEST_F(ControlTest, ResetClearsFaultsLogSettingsAndData) {
  fault({{"path", "/api/v1/notebooks"}, {"status", 500}, {"times", 5}});
  post_json(client, "/__test/config", {{"jobPolls", 7}});
  ASSERT_EQ(post_json(client, "/__test/reset", json::object())->status, 200);
  EXPECT_TRUE(body_of(client.Get("/__test/faults")).empty());
  EXPECT_TRUE(body_of(client.Get("/__test/requests")).empty());
  EXPECT_EQ(body_of(client.Get("/__test/config"))["jobPolls"], 2);
  EXPECT_EQ(notebooks()->status, 401);  // sessions are gone with the data
  token = mint(client)["accessToken"];
  EXPECT_EQ(body_of(notebooks()).size(), 2U);
}

TEST_F(ControlTest, ConfigRefusesBadValues) {
  for (const json& body :
       {json{{"accessTokenSeconds", -1}}, json{{"jobPolls", "2"}}, json{{"jobOutcome", "maybe"}},
        json{{"notebooksShape", "map"}}, json{{"colour", "red"}}}) {
    SCOPED_TRACE(body.dump());
    const auto result = post_json(client, "/__test/config", body);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(body_of(result)["code"], "invalid_config");
  }
  const json config = body_of(client.Get("/__test/config"));
  EXPECT_EQ(config["accessTokenSeconds"], 3600);
  EXPECT_EQ(config["jobPolls"], 2);
}

}  // namespace
}  // namespace devservice::test

// Notebooks, card jobs and adding words, with idempotent replays.
#include "test_support.hpp"

#include <gtest/gtest.h>

namespace devservice::test {
namespace {

using json = nlohmann::json;

const std::string english = "DEMONOTEBOOKENGLISH0000001";
const std::string persian = "DEMONOTEBOOKPERSIAN0000001";

class ApiTest : public ::testing::Test {
 protected:
  RunningService service;
  httplib::Client client = service.client();
  std::string token = mint(client)["accessToken"];

  httplib::Result add(const json& word, const std::string& notebook = english,
                      const std::string& key = "") {
    return post_json(client, "/api/v1/notebooks/" + notebook + "/words", {{"items", {word}}}, token,
                     key);
  }
  json notebooks() { return body_of(client.Get("/api/v1/notebooks", bearer(token))); }
  json start_job(const std::string& word, const std::string& notebook = english) {
    const auto result =
        post_json(client, "/api/v1/ai/cards", {{"notebookId", notebook}, {"words", {word}}}, token);
    EXPECT_TRUE(result && (result->status == 200 || result->status == 202));
    return body_of(result);
  }
  json poll(const json& job) {
    return body_of(client.Get("/api/v1/ai/jobs/" + job["id"].get<std::string>(), bearer(token)));
  }
  // Polls until the job leaves queued/running; at most `limit` polls.
  json finish(json job, int limit = 10) {
    while ((job["status"] == "queued" || job["status"] == "running") && limit-- > 0)
      job = poll(job);
    return job;
  }
};

TEST_F(ApiTest, NotebooksListTheSeededPair) {
  const json list = notebooks();
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0]["id"], english);
  EXPECT_EQ(list[0]["isDefault"], true);
  EXPECT_EQ(list[1]["id"], persian);
  EXPECT_EQ(list[1]["targetLang"], "fa-IR");
  EXPECT_EQ(list[1]["isDefault"], false);
  for (const auto& notebook : list) {
    EXPECT_TRUE(notebook["title"].is_string());
    EXPECT_TRUE(notebook["wordCount"].is_number_integer());
  }
}

TEST_F(ApiTest, NotebooksShapeCanBeAnItemsObject) {
  ASSERT_EQ(post_json(client, "/__test/config", {{"notebooksShape", "items"}})->status, 200);
  const json answer = notebooks();
  ASSERT_TRUE(answer.is_object());
  EXPECT_EQ(answer["items"].size(), 2U);
}

TEST_F(ApiTest, CardJobGoesQueuedRunningDone) {
  json job = start_job("run");
  EXPECT_EQ(job["status"], "queued");
  EXPECT_EQ(job["id"].get<std::string>().size(), 26U);
  EXPECT_TRUE(job["cards"].empty());
  job = poll(job);
  EXPECT_EQ(job["status"], "running");
  job = poll(job);
  ASSERT_EQ(job["status"], "done");
  ASSERT_EQ(job["cards"].size(), 1U);
  const json& card = job["cards"][0];
  EXPECT_EQ(card["headword"], "run");
  EXPECT_EQ(card["pos"], "verb");
  EXPECT_TRUE(card["category"].is_string());
  ASSERT_GE(card["meanings"].size(), 3U);
  EXPECT_EQ(card["meanings"][0]["meaning"],
            "move fast by using one's feet, with one foot off the ground at any given time");
  EXPECT_EQ(card["meanings"][0]["examples"][0]["sentence"], "Don't run--you'll be out of breath");
  // A done job stays done.
  EXPECT_EQ(poll(job)["status"], "done");
}

TEST_F(ApiTest, CardsComeFromTheDictionaryForInflectedAndRareWords) {
  const json mice = finish(start_job("mice"))["cards"][0];
  EXPECT_EQ(mice["headword"], "mice");
  EXPECT_EQ(mice["lemma"], "mouse");
  EXPECT_EQ(mice["pos"], "noun");
  EXPECT_NE(mice["meanings"][0]["meaning"].get<std::string>().find("rodent"), std::string::npos);

  const json serendipity = finish(start_job("serendipity"))["cards"][0];
  ASSERT_EQ(serendipity["meanings"].size(), 1U);
  EXPECT_EQ(serendipity["meanings"][0]["meaning"],
            "good luck in making unexpected and fortunate discoveries");
}

TEST_F(ApiTest, UnknownOrForeignWordsGiveACardWithoutMeanings) {
  for (const auto& [word, notebook] : std::vector<std::pair<std::string, std::string>>{
           {"qwxzzyv", english}, {"کتاب", persian}, {"run", persian}}) {
    SCOPED_TRACE(word);
    const json job = finish(start_job(word, notebook));
    ASSERT_EQ(job["status"], "done");
    ASSERT_EQ(job["cards"].size(), 1U);
    EXPECT_EQ(job["cards"][0]["headword"], word);
    EXPECT_TRUE(job["cards"][0]["meanings"].empty());
  }
}

TEST_F(ApiTest, JobPollsAndOutcomeAreConfigurable) {
  ASSERT_EQ(post_json(client, "/__test/config", {{"jobPolls", 0}})->status, 200);
  EXPECT_EQ(start_job("run")["status"], "done");

  ASSERT_EQ(
      post_json(client, "/__test/config", {{"jobPolls", 1}, {"jobOutcome", "failed"}})->status,
      200);
  json job = start_job("run");
  EXPECT_EQ(job["status"], "queued");
  job = poll(job);
  EXPECT_EQ(job["status"], "failed");
  EXPECT_TRUE(job["cards"].empty());
  EXPECT_TRUE(job["error"]["code"].is_string());
}

TEST_F(ApiTest, CardRequestsAreChecked) {
  const std::vector<std::pair<json, std::pair<int, std::string>>> cases = {
      {{{"notebookId", "UNKNOWNNOTEBOOK00000000000"}, {"words", {"run"}}},
       {404, "notebook_not_found"}},
      {{{"notebookId", "lowercase"}, {"words", {"run"}}}, {404, "notebook_not_found"}},
      {{{"notebookId", english}, {"words", json::array()}}, {400, "invalid_request"}},
      {{{"notebookId", english}, {"words", "run"}}, {400, "invalid_request"}},
      {{{"notebookId", english}, {"words", {"   "}}}, {400, "invalid_request"}},
      {{{"notebookId", english}, {"words", {1}}}, {400, "invalid_request"}},
      {{{"notebookId", english}, {"words", {"run"}}, {"hint", 5}}, {400, "invalid_request"}},
      {{{"words", {"run"}}}, {400, "invalid_request"}},
  };
  for (const auto& [body, expected] : cases) {
    SCOPED_TRACE(body.dump());
    const auto result = post_json(client, "/api/v1/ai/cards", body, token);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, expected.first);
    EXPECT_EQ(body_of(result)["code"], expected.second);
  }
  const auto missing = client.Get("/api/v1/ai/jobs/01J00000000000000000000000", bearer(token));
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(body_of(missing)["code"], "job_not_found");
}

TEST_F(ApiTest, HintIsAcceptedAndJobsAreOwnedByTheirUser) {
  const auto started = post_json(
      client, "/api/v1/ai/cards",
      {{"notebookId", english}, {"words", {"run"}}, {"hint", "Seen in: “I run daily.”"}}, token);
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 202);
  // Another session of the same account may poll it; an unknown token may not.
  const std::string other = mint(client)["accessToken"];
  const std::string path = "/api/v1/ai/jobs/" + body_of(started)["id"].get<std::string>();
  EXPECT_EQ(client.Get(path, bearer(other))->status, 200);
  EXPECT_EQ(client.Get(path, bearer("at_unknown"))->status, 401);
}

TEST_F(ApiTest, AddWordStoresItAndRefusesTheSameHeadwordAgain) {
  const json word = {
      {"headword", "serendipity"},
      {"source", "ai"},
      {"memo", "Seen in Firefox"},
      {"meanings",
       {{{"meaning", "happy accident"}, {"examples", {{{"sentence", "Pure serendipity."}}}}}}}};
  const auto added = add(word);
  ASSERT_TRUE(added);
  ASSERT_EQ(added->status, 201);
  const json answer = body_of(added);
  ASSERT_TRUE(answer.is_array());
  const std::string id = answer[0]["id"];
  EXPECT_EQ(id.size(), 26U);
  EXPECT_EQ(id.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
  EXPECT_EQ(notebooks()[0]["wordCount"], 1);

  for (const std::string same : {"serendipity", "  Serendipity\t", "SERENDIPITY\u00a0"}) {
    SCOPED_TRACE(same);
    const auto duplicate = add({{"headword", same}});
    ASSERT_TRUE(duplicate);
    EXPECT_EQ(duplicate->status, 409);
    EXPECT_EQ(body_of(duplicate)["code"], "duplicate_headword");
  }
  // The same headword in the other notebook is a different word.
  EXPECT_EQ(add({{"headword", "serendipity"}}, persian)->status, 201);
  // Case folding reaches beyond ASCII.
  EXPECT_EQ(add({{"headword", "Ёлка"}})->status, 201);
  EXPECT_EQ(add({{"headword", "ёлка"}})->status, 409);
}

TEST_F(ApiTest, AddWordToAMissingNotebook) {
  for (const std::string notebook : {"UNKNOWNNOTEBOOK00000000000", "not-an-id"}) {
    const auto result = add({{"headword", "run"}}, notebook);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(body_of(result)["code"], "notebook_not_found");
  }
}

TEST_F(ApiTest, MalformedWordsAreRefused) {
  const std::string path = "/api/v1/notebooks/" + english + "/words";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{", "invalid_json"},
      {"[]", "invalid_request"},
      {R"({"items": []})", "invalid_request"},
      {R"({"items": {"headword": "x"}})", "invalid_request"},
      {R"({"items": ["run"]})", "invalid_word"},
      {R"({"items": [{"headword": 7}]})", "invalid_word"},
      {R"({"items": [{"headword": " \t "}]})", "invalid_word"},
      {R"({"items": [{"headword": "run", "memo": null}]})", "invalid_word"},
      {R"({"items": [{"headword": "run", "memo": ")" + std::string(501, 'm') + R"("}]})",
       "invalid_word"},
  };
  for (const auto& [body, code] : cases) {
    SCOPED_TRACE(body.substr(0, 60));
    const auto result = client.Post(path, bearer(token), body, "application/json");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 400);
    EXPECT_EQ(body_of(result)["code"], code);
  }
  // A memo of 500 characters outside the BMP is within the limit.
  std::string memo;
  for (int i = 0; i < 500; ++i) memo += "\U0001F600";
  EXPECT_EQ(add({{"headword", "grin"}, {"memo", memo}})->status, 201);
  EXPECT_EQ(notebooks()[0]["wordCount"], 1);
}

TEST_F(ApiTest, OversizedBodiesAreRefused) {
  const std::string huge(300 * 1024, 'x');
  const auto result =
      client.Post("/api/v1/notebooks/" + english + "/words", bearer(token),
                  R"({"items":[{"headword":")" + huge + R"("}]})", "application/json");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 413);
  EXPECT_EQ(body_of(result)["code"], "payload_too_large");
}

TEST_F(ApiTest, IdempotencyKeyReplaysTheFirstAnswer) {
  const json word = {{"headword", "run"}};
  const auto first = add(word, english, "0b8f6f0e-8a53-4e0f-9d1c-2a5b7c9e1f30");
  ASSERT_EQ(first->status, 201);
  const auto again = add(word, english, "0b8f6f0e-8a53-4e0f-9d1c-2a5b7c9e1f30");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 201);
  EXPECT_EQ(again->body, first->body);
  EXPECT_EQ(notebooks()[0]["wordCount"], 1);

  // A new key is a new request: now a duplicate.
  EXPECT_EQ(add(word, english, "5d1f3c8a-7b2e-4f60-8a9d-0c1e2f3a4b5c")->status, 409);
  // The same key with another body is refused rather than replayed.
  const auto reused = add({{"headword", "walk"}}, english, "0b8f6f0e-8a53-4e0f-9d1c-2a5b7c9e1f30");
  EXPECT_EQ(reused->status, 422);
  EXPECT_EQ(body_of(reused)["code"], "idempotency_key_reused");

  // Keys are per endpoint: the card endpoint with the same key starts its own job, and
  // replays it without making a second one.
  const json card_body = {{"notebookId", english}, {"words", {"run"}}};
  const auto job1 = post_json(client, "/api/v1/ai/cards", card_body, token,
                              "0b8f6f0e-8a53-4e0f-9d1c-2a5b7c9e1f30");
  const auto job2 = post_json(client, "/api/v1/ai/cards", card_body, token,
                              "0b8f6f0e-8a53-4e0f-9d1c-2a5b7c9e1f30");
  ASSERT_EQ(job1->status, 202);
  EXPECT_EQ(job2->status, 202);
  EXPECT_EQ(body_of(job1)["id"], body_of(job2)["id"]);
}

TEST_F(ApiTest, IdempotencyKeysArePerUserSession) {
  // Keys belong to the account: another session of the same account replays too.
  const std::string other = mint(client)["accessToken"];
  const json body = {{"items", {{{"headword", "walk"}}}}};
  const auto first =
      post_json(client, "/api/v1/notebooks/" + english + "/words", body, token, "k-1");
  const auto second =
      post_json(client, "/api/v1/notebooks/" + english + "/words", body, other, "k-1");
  EXPECT_EQ(first->status, 201);
  EXPECT_EQ(second->status, 201);
  EXPECT_EQ(first->body, second->body);
}

TEST_F(ApiTest, UnknownPathsAndMethodsAnswerJson) {
  const std::vector<std::tuple<std::string, std::string, int, std::string>> cases = {
      {"GET", "/api/v1/nothing", 404, "not_found"},
      {"GET", "/api/v2/notebooks", 404, "not_found"},
      {"DELETE", "/api/v1/notebooks", 405, "method_not_allowed"},
      {"GET", "/api/v1/auth/refresh", 405, "method_not_allowed"},
      {"GET", "/__test/faults", 404, "not_found"},
  };
  RunningService plain([] {
    Options options = test_options();
    options.test_control = false;
    return options;
  }());
  httplib::Client plain_client = plain.client();
  for (const auto& [method, path, status, code] : cases) {
    SCOPED_TRACE(method + " " + path);
    const auto result = method == "GET" ? plain_client.Get(path, bearer(token))
                                        : plain_client.Delete(path, bearer(token));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, status);
    EXPECT_EQ(body_of(result)["code"], code);
  }
}

}  // namespace
}  // namespace devservice::test

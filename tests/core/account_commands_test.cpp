#include <gtest/gtest.h>

#include "core/add_word_args.hpp"
#include "core/command_fixture.hpp"

namespace skrivo {
namespace {

using testing::add_word_args;
using testing::answer;
using testing::header;
using testing::kNotebook;

constexpr const char* kOther = "01HZX3V4Q8K2M5N7P9R1S3T5V8";

class AccountCommands : public testing::CommandFixture {
 protected:
  // The delay hook uses this class's members, which go before the base joins its tasks.
  ~AccountCommands() override { runtime().join(); }
  void sign_in() {
    fake.credentials.secret = format_saved_session({"r1", User{"u1", "ana@example.com", "Ana"}});
  }
  // Refreshes succeed; other requests go to `api`.
  void script(std::function<Result<platform::HttpResponse>(const platform::HttpRequest&)> api) {
    fake.http.handler =
        [api](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
      if (request.url.ends_with("/auth/refresh")) {
        return answer(200, R"({"accessToken":"t","expiresIn":3600})");
      }
      return api(request);
    };
  }
  std::string lookup_args(std::string headword, const char* hint = "null") {
    return std::string(R"({"notebookId":")") + kNotebook + R"(","headword":)" +
           Json(headword).dump() + R"(,"hint":)" + hint + "}";
  }
  std::vector<TaskRuntime::Duration> waits;
  std::mutex waits_mutex;
  void fast_polls() {
    runtime().set_delay_hook([this](TaskRuntime::Duration d) {
      std::lock_guard lock(waits_mutex);
      waits.push_back(d);
      return TaskRuntime::Duration(std::chrono::milliseconds(1));
    });
  }
};

TEST_F(AccountCommands, StateWhileSignedOutSendsNothing) {
  app().capture.store(Capture{std::nullopt, "word", std::nullopt, std::nullopt,
                              Permission::not_needed, CaptureVia::accessibility});
  auto snapshot = call(WindowLabel::popup, "state");
  ASSERT_TRUE(snapshot);
  EXPECT_EQ(
      snapshot->dump(),
      R"({"connected":false,"user":null,"notebooks":[],"notebookId":null,"capture":{"text":"word","context":null,"app":null,"permission":"not_needed","via":"accessibility"},"shortcut":"CommandOrControl+Shift+L","permission":"not_needed","version":"0.1.1","pendingWords":0})");
  EXPECT_TRUE(fake.http.requests().empty());
  EXPECT_TRUE(app().capture.copy());  // reading the capture leaves it in place
}

TEST_F(AccountCommands, StateListsNotebooksAndFallsBackToTheCacheWhenOffline) {
  sign_in();
  initial.notebook_id = "01HZX3V4Q8K2M5N7P9R1S3T5ZZ";  // deleted on the web
  bool online = true;
  script([&](const auto&) -> Result<platform::HttpResponse> {
    if (!online) return fail("no route to host");
    return answer(200, std::string(R"({"items":[{"id":")") + kNotebook +
                           R"(","title":"English"},{"id":")" + kOther +
                           R"(","title":"فارسی","isDefault":true}]})");
  });
  auto first = call(WindowLabel::panel, "state");
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->at("connected").get<bool>());
  EXPECT_EQ(first->at("user").dump(),
            R"({"id":"u1","email":"ana@example.com","displayName":"Ana"})");
  EXPECT_EQ(first->at("notebooks").size(), 2u);
  EXPECT_EQ(first->at("notebooks")[0].dump(),
            std::string(R"({"id":")") + kNotebook + R"(","title":"English"})");
  EXPECT_EQ(first->at("notebookId"), kOther);
  EXPECT_EQ(app().settings.snapshot().notebook_id, "01HZX3V4Q8K2M5N7P9R1S3T5ZZ");

  online = false;
  auto offline = call(WindowLabel::panel, "state");
  EXPECT_TRUE(offline->at("connected").get<bool>());
  EXPECT_EQ(offline->at("notebooks"), first->at("notebooks"));
  EXPECT_TRUE(fake.shell.events.empty());
}

TEST_F(AccountCommands, StateAfterTheServiceEndedTheSessionTellsEveryPage) {
  sign_in();
  fake.http.handler = [](const auto&) { return answer(401); };
  auto snapshot = call(WindowLabel::settings, "state");
  EXPECT_FALSE(snapshot->at("connected").get<bool>());
  EXPECT_TRUE(snapshot->at("user").is_null());
  EXPECT_TRUE(snapshot->at("notebookId").is_null());
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"session:changed"}));
  EXPECT_FALSE(fake.credentials.secret);
}

TEST_F(AccountCommands, LookupChecksItsArgumentsBeforeAnyRequest) {
  sign_in();
  const std::string bad[] = {
      lookup_args(" \t "),
      lookup_args(std::string(61, 'a')),
      std::string(R"({"notebookId":"01hzx3v4q8k2m5n7p9r1s3t5v7","headword":"run","hint":null})"),
  };
  for (const auto& args : bad)
    EXPECT_EQ(call(WindowLabel::popup, "lookup", args).error(), "error") << args;
  EXPECT_TRUE(fake.http.requests().empty());
}

TEST_F(AccountCommands, LookupDoneAtOnceSendsTheWordUnchangedAndTheHintCut) {
  sign_in();
  script([](const auto&) {
    return answer(200, R"({"status":"done","id":"J","cards":[{"headword":"run"},{}]})");
  });
  const std::string hint = Json(std::string(250, 'h')).dump();
  auto card =
      call(WindowLabel::popup, "lookup", lookup_args(" " + std::string(59, 'a'), hint.c_str()));
  ASSERT_TRUE(card);
  EXPECT_EQ(card->dump(), R"({"headword":"run"})");
  auto requests = fake.http.requests();
  ASSERT_EQ(requests.size(), 2u);  // refresh, POST
  auto body = Json::parse(*requests[1].body);
  EXPECT_EQ(body["words"][0], " " + std::string(59, 'a'));
  EXPECT_EQ(body["hint"].get<std::string>().size(), 200u);
  EXPECT_EQ(header(requests[1], "Idempotency-Key").size(), 36u);

  ASSERT_TRUE(call(WindowLabel::popup, "lookup", lookup_args("run")));
  EXPECT_FALSE(Json::parse(*fake.http.requests().back().body).contains("hint"));
}

TEST_F(AccountCommands, LookupPollsTheJobUntilItIsDone) {
  sign_in();
  fast_polls();
  std::atomic<int> polls{0};
  script([&](const platform::HttpRequest& request) {
    if (request.method == "POST") return answer(200, R"({"status":"queued","id":"JOB1"})");
    EXPECT_TRUE(request.url.ends_with("/ai/jobs/JOB1"));
    EXPECT_EQ(header(request, "Idempotency-Key"), "");
    return ++polls < 3
               ? answer(200, R"({"status":"running","id":"JOB1"})")
               : answer(200, R"({"status":"done","id":"JOB1","cards":[{"headword":"run"}]})");
  });
  ASSERT_TRUE(call(WindowLabel::popup, "lookup", lookup_args("run")));
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(waits, (std::vector<TaskRuntime::Duration>(3, std::chrono::milliseconds(1200))));
}

TEST_F(AccountCommands, LookupFailuresAreAiUnavailable) {
  sign_in();
  fast_polls();
  struct Case {
    const char* first;
    const char* later;
    std::size_t gets;
  };
  const Case cases[] = {
      {R"({"status":"failed","id":"J"})", "", 0},
      {R"({"status":"done","id":"J","cards":[]})", "", 0},
      {R"({"status":"done","id":"J"})", "", 0},
      {R"([1])", "", 0},
      {R"({"status":"queued"})", "", 0},  // no id to poll, found after the first wait
      {R"({"status":"queued","id":"J"})", R"({"status":"running","id":"J"})", 40},
  };
  for (const Case& c : cases) {
    waits.clear();
    const std::string first = c.first;
    const std::string later = c.later;
    script([&](const platform::HttpRequest& request) {
      return answer(200, request.method == "POST" ? first : later);
    });
    const auto before = fake.http.count("/ai/jobs/J");
    EXPECT_EQ(call(WindowLabel::popup, "lookup", lookup_args("run")).error(), "ai_unavailable")
        << c.first;
    EXPECT_EQ(fake.http.count("/ai/jobs/J") - before, c.gets) << c.first;
  }
  EXPECT_EQ(waits.size(), 40u);
}

TEST_F(AccountCommands, LookupReportsServiceFailuresAsViewErrors) {
  sign_in();
  script([](const auto&) { return answer(404, R"({"code":"notebook_not_found"})"); });
  EXPECT_EQ(call(WindowLabel::popup, "lookup", lookup_args("run")).error(), "no_notebook");
  script([](const auto&) { return answer(429); });
  EXPECT_EQ(call(WindowLabel::popup, "lookup", lookup_args("run")).error(), "ai_unavailable");
}

TEST_F(AccountCommands, AddWordChecksTheWordBeforeAnyRequest) {
  sign_in();
  const std::string memo500 = Json(std::string(500 * 4, '\0')).dump();
  std::string astral;
  for (int i = 0; i < 500; ++i) astral += "\xF0\x9F\x98\x80";
  const std::string bad[] = {
      add_word_args(kNotebook, {{"headword", " \t "}}),
      add_word_args(kNotebook, {{"headword", 5}}),
      add_word_args(kNotebook, {{"memo", "m"}}),
      add_word_args(kNotebook, {{"headword", "run"}, {"memo", nullptr}}),
      add_word_args(kNotebook, {{"headword", "run"}, {"memo", std::string(501, 'm')}}),
      add_word_args("01HZX3V4Q8K2M5N7P9R1S3T5V", {{"headword", "run"}}),
      add_word_args("01hzx3v4q8k2m5n7p9r1s3t5v7", {{"headword", "run"}}),
  };
  for (const auto& args : bad)
    EXPECT_EQ(call(WindowLabel::popup, "add_word", args).error(), "error") << args;
  EXPECT_TRUE(fake.http.requests().empty());

  script([](const auto&) { return answer(201, R"([{"id":"W1"}])"); });
  EXPECT_TRUE(call(WindowLabel::popup, "add_word",
                   add_word_args(kNotebook, {{"headword", "run"}, {"memo", astral}})));
}

TEST_F(AccountCommands, AddWordAnswersTheFirstIdAndRemembersTheTrimmedWord) {
  sign_in();
  script([](const platform::HttpRequest& request) {
    auto body = Json::parse(*request.body);
    EXPECT_EQ(body.dump(),
              R"({"items":[{"headword":"  run ","memo":"Seen in Editor","extra":[1]}]})");
    return answer(201, R"([{"id":"W1"},{"id":"W2"}])");
  });
  auto id = call(WindowLabel::popup, "add_word",
                 add_word_args(kNotebook, {{"headword", "  run "},
                                           {"memo", "Seen in Editor"},
                                           {"extra", Json::array({1})}}));
  ASSERT_TRUE(id);
  EXPECT_EQ(*id, "W1");
  auto recent = app().settings.snapshot().recent;
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0], (RecentWord{"W1", "run", kNotebook, "u1", 1'700'000'000'000}));
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"recent:changed"}));
}

TEST_F(AccountCommands, AddWordWithoutAnIdInTheAnswerRecordsNothing) {
  sign_in();
  for (const char* body : {"{}", "[]", R"([{"id":5}])", "[null]"}) {
    const std::string text = body;
    script([text](const auto&) { return answer(201, text); });
    EXPECT_EQ(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, {{"headword", "run"}}))
                  .error(),
              "error");
  }
  script([](const auto&) { return answer(409, R"({"code":"duplicate_headword"})"); });
  EXPECT_EQ(
      call(WindowLabel::popup, "add_word", add_word_args(kNotebook, {{"headword", "run"}})).error(),
      "duplicate");
  EXPECT_TRUE(app().settings.snapshot().recent.empty());
  EXPECT_TRUE(fake.shell.events.empty());
}

TEST_F(AccountCommands, AddWordStillAnswersWhenTheRecentListCannotBeSaved) {
  sign_in();
  script([](const auto&) { return answer(201, R"([{"id":"W1"}])"); });
  fake.system.write_error = "Read-only file system";
  EXPECT_EQ(*call(WindowLabel::popup, "add_word", add_word_args(kNotebook, {{"headword", "run"}})),
            "W1");
  EXPECT_TRUE(fake.shell.events.empty());
}

TEST_F(AccountCommands, DisconnectSignsOutLocallyAndRemovesOnlyThatAccountsWords) {
  sign_in();
  initial.notebook_id = kNotebook;
  initial.recent = {{"W1", "a", kNotebook, "u1", 1}, {"W2", "b", kNotebook, "u2", 2}};
  script([](const auto&) { return answer(500); });  // the logout is refused: no matter
  ASSERT_TRUE(call(WindowLabel::settings, "disconnect"));
  EXPECT_EQ(fake.http.count("/auth/logout"), 1u);
  EXPECT_FALSE(fake.credentials.secret);
  EXPECT_FALSE(app().api.current_user());
  auto settings = app().settings.snapshot();
  EXPECT_FALSE(settings.notebook_id);
  ASSERT_EQ(settings.recent.size(), 1u);
  EXPECT_EQ(settings.recent[0].user_id, "u2");
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"session:changed"}));
}

TEST_F(AccountCommands, DisconnectWithoutASessionSendsNothingButStillClearsTheNotebook) {
  initial.notebook_id = kNotebook;
  initial.recent = {{"W1", "a", kNotebook, "u1", 1}};
  ASSERT_TRUE(call(WindowLabel::settings, "disconnect"));
  EXPECT_TRUE(fake.http.requests().empty());
  EXPECT_FALSE(app().settings.snapshot().notebook_id);
  EXPECT_EQ(app().settings.snapshot().recent.size(), 1u);
  EXPECT_EQ(fake.shell.events, (std::vector<std::string>{"session:changed"}));
}

}  // namespace
}  // namespace skrivo

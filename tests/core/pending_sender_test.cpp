// Words added while the service cannot be reached: kept in the settings file, sent later.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/add_word_args.hpp"
#include "core/command_fixture.hpp"
#include "pending/pending_sender.hpp"
#include "settings/pending_words.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;
using testing::add_word_args;
using testing::answer;
using testing::header;
using testing::kNotebook;
using testing::typed_word;

constexpr const char* kOther = "01HZX3V4Q8K2M5N7P9R1S3T5V8";

PendingWord waiting(std::string headword, std::string user, std::string key,
                    std::string notebook = kNotebook) {
  return PendingWord{std::move(key), std::move(notebook), std::move(user), 1'600'000'000'000,
                     Json{{"headword", std::move(headword)}}};
}

class PendingWords : public testing::CommandFixture {
 protected:
  PendingWords() {
    sign_in("u1");
    // Every wait is recorded and, unless a test keeps it, shortened so that timers fire at once.
    runtime().set_delay_hook([this](TaskRuntime::Duration wait) {
      std::lock_guard lock(mutex);
      waits.push_back(std::chrono::duration_cast<std::chrono::seconds>(wait));
      return keep_waits ? wait : TaskRuntime::Duration(1ms);
    });
  }

  // The pool's timers use this fixture's members, which go before the pool would.
  ~PendingWords() override { runtime().join(); }

  // The service: refreshes succeed; `online` decides whether word requests reach it; each word
  // POST is answered by `words`.
  void serve(std::function<Result<platform::HttpResponse>(const platform::HttpRequest&)> words) {
    fake.http.handler =
        [this, words](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
      if (request.url.ends_with("/auth/refresh"))
        return answer(200, R"({"accessToken":"t","expiresIn":3600})");
      if (request.url.ends_with("/notebooks") && request.method == "GET") {
        return answer(200, std::string(R"([{"id":")") + kOther + R"(","title":"Other"}])");
      }
      if (!online) return fail("Could not connect to server");
      return words(request);
    };
  }

  std::vector<platform::HttpRequest> word_posts() {
    std::vector<platform::HttpRequest> out;
    for (const auto& request : fake.http.requests()) {
      if (request.url.ends_with("/words")) out.push_back(request);
    }
    return out;
  }

  std::vector<std::chrono::seconds> waits_copy() {
    std::lock_guard lock(mutex);
    return waits;
  }

  template <class Condition>
  bool eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return condition();
  }

  std::vector<PendingWord> pending() { return app().settings.snapshot().pending; }

  // Everything the calls so far set going has run: what has not happened by now never will.
  void settle() { ASSERT_TRUE(runtime().wait_idle(10s)); }

  std::atomic<bool> online{true};
  bool keep_waits = false;
  std::mutex mutex;
  std::vector<std::chrono::seconds> waits;
};

TEST_F(PendingWords, AnUnreachableServiceKeepsTheWordUnderTheKeyItsTryCarried) {
  keep_waits = true;  // the first back-off is 10 s: nothing is sent again during the test
  int status = 0;     // 0: no connection
  serve([&](const platform::HttpRequest&) -> Result<platform::HttpResponse> {
    if (status == 0) return fail("Could not connect to server");
    return answer(status, R"({"code":"x"})");
  });
  for (int unreachable : {0, 500, 502, 503}) {
    status = unreachable;
    const std::string headword = "word" + std::to_string(unreachable);
    auto result =
        call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word(headword)));
    ASSERT_TRUE(result) << unreachable << " " << result.error();
    EXPECT_EQ(result->dump(), R"({"queued":true})");
    const auto stored = file_settings()->pending;
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back().key, header(word_posts().back(), "Idempotency-Key"));
    EXPECT_EQ(stored.back().word.dump(), R"({"headword":")" + headword + R"(","source":"manual"})");
    EXPECT_EQ(stored.back().user_id, "u1");
    EXPECT_EQ(stored.back().added_at, 1'700'000'000'000u);
  }
  EXPECT_EQ(pending().size(), 4u);
  EXPECT_EQ(fake.shell.events_copy(), std::vector<std::string>(4, "recent:changed"));

  // An answer of the service itself is not kept.
  for (int refused : {400, 404, 409, 422}) {
    status = refused;
    EXPECT_FALSE(
        call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("refused"))));
  }
  EXPECT_EQ(pending().size(), 4u);
  EXPECT_EQ(waits_copy(),
            std::vector<std::chrono::seconds>{10s});  // one timer, whatever the number of words
}

TEST_F(PendingWords, ARefreshAnsweredByADownServiceKeepsTheWord) {
  keep_waits = true;
  int refresh_status = 502;
  fake.http.handler = [&](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
    if (request.url.ends_with("/auth/refresh")) return answer(refresh_status, R"({"code":"x"})");
    return answer(201, R"({"id":"01HZX3V4Q8K2M5N7P9R1S3T5W1"})");
  };
  auto kept = call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("tide")));
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_EQ(kept->dump(), R"({"queued":true})");
  EXPECT_TRUE(word_posts().empty());  // the add never went out; the stored key is its own
  ASSERT_EQ(file_settings()->pending.size(), 1u);

  refresh_status = 400;  // the service's own refusal is not kept
  EXPECT_FALSE(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("ebb"))));
  EXPECT_EQ(pending().size(), 1u);
}

TEST_F(PendingWords, TheSameWordIsKeptOnceAndAFullListFailsAsOffline) {
  online = false;
  serve([](const auto&) { return answer(201, R"([{"id":"W"}])"); });
  ASSERT_TRUE(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("run"))));
  EXPECT_EQ(
      call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word(" run ")))->dump(),
      R"({"queued":true})");
  EXPECT_EQ(pending().size(), 1u);
  EXPECT_EQ(fake.shell.events_copy().size(), 1u);  // only the first changed the list
}

TEST_F(PendingWords, PastTheLimitTheAddFailsAsOffline) {
  for (std::size_t i = 0; i < kPendingLimit; ++i) {
    initial.pending.push_back(waiting("w" + std::to_string(i), "u1", "k" + std::to_string(i)));
  }
  online = false;
  serve([](const auto&) { return answer(201, R"([{"id":"W"}])"); });
  EXPECT_EQ(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("one more")))
                .error(),
            "offline");
  EXPECT_EQ(pending().size(), kPendingLimit);
}

TEST_F(PendingWords, SentOldestFirstWithTheSameKeyOnEveryTryAndRemembered) {
  online = false;
  std::atomic<int> next_id{0};
  serve([&](const auto&) {
    return answer(201,
                  R"([{"id":"01HZX3V4Q8K2M5N7P9R1S3TW0)" + std::to_string(next_id++) + R"("}])");
  });
  ASSERT_TRUE(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("first"))));
  ASSERT_TRUE(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("second"))));
  const auto kept = pending();
  ASSERT_EQ(kept.size(), 2u);

  // The back-off timer tries again while the service stays away.
  ASSERT_TRUE(eventually([&] { return word_posts().size() >= 5; }));
  online = true;
  ASSERT_TRUE(eventually([&] { return pending().empty(); }));

  std::vector<std::string> keys_first, keys_second;
  for (const auto& request : word_posts()) {
    const std::string headword = Json::parse(*request.body).at("items").at(0).at("headword");
    (headword == "first" ? keys_first : keys_second).push_back(header(request, "Idempotency-Key"));
  }
  EXPECT_GE(keys_first.size(), 3u);
  for (const auto& key : keys_first) EXPECT_EQ(key, kept[0].key);
  for (const auto& key : keys_second) EXPECT_EQ(key, kept[1].key);
  // One at a time, the oldest first: the second word goes only after the first was added.
  const auto posts = word_posts();
  EXPECT_EQ(Json::parse(*posts.back().body).at("items").at(0).at("headword"), "second");
  EXPECT_EQ(Json::parse(*posts[posts.size() - 2].body).at("items").at(0).at("headword"), "first");

  const auto settings = *file_settings();
  EXPECT_TRUE(settings.pending.empty());
  ASSERT_EQ(settings.recent.size(), 2u);
  EXPECT_EQ(settings.recent[0].headword, "second");
  EXPECT_EQ(settings.recent[1], (RecentWord{"01HZX3V4Q8K2M5N7P9R1S3TW00", "first", kNotebook, "u1",
                                            1'700'000'000'000}));
  // The file without waiting words is again exactly what it was before any was kept.
  EXPECT_EQ(fake.system.files.at(testing::kPath).find("pending"), std::string::npos);
  EXPECT_EQ(fake.shell.events_copy().back(), "recent:changed");
}

TEST_F(PendingWords, BacksOffLongerAfterEachUnreachableTryAndStopsWithTheQueue) {
  online = false;
  serve([](const auto&) { return answer(201, R"([{"id":"W1"}])"); });
  ASSERT_TRUE(call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("run"))));
  ASSERT_TRUE(eventually([&] { return waits_copy().size() >= 6; }));
  const auto seen = waits_copy();
  const std::vector<std::chrono::seconds> expected = {10s, 30s, 120s, 300s, 300s, 300s};
  EXPECT_EQ(std::vector<std::chrono::seconds>(seen.begin(), seen.begin() + 6), expected);

  online = true;
  ASSERT_TRUE(eventually([&] { return pending().empty(); }));
  settle();
  const std::size_t settled = waits_copy().size();
  const std::size_t posts = word_posts().size();
  // Nothing waits: no timer is set, and a successful call sends nothing more.
  EXPECT_TRUE(call(WindowLabel::popup, "state"));
  settle();
  EXPECT_EQ(waits_copy().size(), settled);
  EXPECT_EQ(word_posts().size(), posts);
}

TEST_F(PendingWords, NoTimerRunsWhenAnAddSucceeds) {
  serve([](const auto&) { return answer(201, R"([{"id":"01HZX3V4Q8K2M5N7P9R1S3TW01"}])"); });
  EXPECT_EQ(*call(WindowLabel::popup, "add_word", add_word_args(kNotebook, typed_word("run"))),
            "01HZX3V4Q8K2M5N7P9R1S3TW01");
  EXPECT_TRUE(call(WindowLabel::popup, "state"));
  settle();
  EXPECT_TRUE(waits_copy().empty());
  EXPECT_EQ(fake.system.files.at(testing::kPath).find("pending"), std::string::npos);
}

TEST_F(PendingWords, WordsLeftByTheLastRunAreSentAtStartWithTheirStoredKey) {
  initial.pending = {waiting("kept", "u1", "stored-key-1")};
  serve([](const auto&) { return answer(201, R"([{"id":"01HZX3V4Q8K2M5N7P9R1S3TW02"}])"); });
  app();
  ASSERT_TRUE(
      call(WindowLabel::panel, "recent"));  // builds the dispatcher, which starts the sender
  ASSERT_TRUE(eventually([&] { return pending().empty(); }));
  ASSERT_EQ(word_posts().size(), 1u);
  EXPECT_EQ(header(word_posts()[0], "Idempotency-Key"), "stored-key-1");
  EXPECT_EQ(*word_posts()[0].body, R"({"items":[{"headword":"kept"}]})");
  EXPECT_EQ(app().settings.snapshot().recent.at(0).id, "01HZX3V4Q8K2M5N7P9R1S3TW02");
}

TEST_F(PendingWords, OnlyTheSignedInAccountsWordsAreSent) {
  initial.pending = {waiting("theirs", "u2", "k-u2"), waiting("mine", "u1", "k-u1")};
  serve([](const auto&) { return answer(201, R"([{"id":"01HZX3V4Q8K2M5N7P9R1S3TW03"}])"); });
  ASSERT_TRUE(call(WindowLabel::panel, "recent"));
  ASSERT_TRUE(eventually([&] { return pending().size() == 1; }));
  settle();
  EXPECT_EQ(pending()[0].user_id, "u2");
  ASSERT_EQ(word_posts().size(), 1u);
  EXPECT_EQ(header(word_posts()[0], "Idempotency-Key"), "k-u1");
  EXPECT_TRUE(waits_copy().empty());  // the other account's word sets no timer

  // That account connects again: its word goes with its own session at the next call.
  app().api.adopt_session(AuthSession{"t2", 3600, "r2", User{"u2", "u2@example.com", "B"}});
  ASSERT_TRUE(call(WindowLabel::panel, "state"));
  ASSERT_TRUE(eventually([&] { return pending().empty(); }));
  ASSERT_EQ(word_posts().size(), 2u);
  EXPECT_EQ(header(word_posts()[1], "Idempotency-Key"), "k-u2");
  EXPECT_EQ(header(word_posts()[1], "Authorization"), "Bearer t2");
}

TEST_F(PendingWords, OutcomesOfTheServiceDecideWhatStays) {
  // duplicate: done; no_notebook: moved to the account's notebook; refused: dropped;
  // signed_out: kept for when the account is connected again.
  initial.pending = {waiting("dup", "u1", "k-dup"), waiting("gone", "u1", "k-gone"),
                     waiting("bad", "u1", "k-bad")};
  serve([&](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
    const std::string headword = Json::parse(*request.body).at("items").at(0).at("headword");
    if (headword == "dup") return answer(409, R"({"code":"duplicate_headword"})");
    if (headword == "gone" && request.url.find(kNotebook) != std::string::npos) {
      return answer(404, R"({"code":"notebook_not_found"})");
    }
    if (headword == "bad") return answer(400, R"({"code":"validation"})");
    return answer(201, R"([{"id":"01HZX3V4Q8K2M5N7P9R1S3TW04"}])");
  });
  ASSERT_TRUE(call(WindowLabel::panel, "recent"));
  ASSERT_TRUE(eventually([&] { return pending().empty(); }));
  const auto recent = app().settings.snapshot().recent;
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].headword, "gone");
  EXPECT_EQ(recent[0].notebook_id, kOther);
  const auto posts = word_posts();
  ASSERT_EQ(posts.size(), 4u);
  EXPECT_TRUE(posts[2].url.ends_with(std::string("/notebooks/") + kOther + "/words"));
  EXPECT_NE(header(posts[2], "Idempotency-Key"), "k-gone");
}

TEST_F(PendingWords, ASignedOutAnswerKeepsTheWordAndSetsNoTimer) {
  initial.pending = {waiting("kept", "u1", "k-1")};
  fake.http.handler = [](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
    if (request.url.ends_with("/auth/refresh")) return answer(401);
    return answer(201, R"([{"id":"W"}])");
  };
  ASSERT_TRUE(call(WindowLabel::panel, "recent"));
  ASSERT_TRUE(eventually([&] { return fake.http.count("/auth/refresh") >= 1; }));
  settle();
  EXPECT_EQ(pending().size(), 1u);
  EXPECT_TRUE(word_posts().empty());
  EXPECT_TRUE(waits_copy().empty());
}

TEST_F(PendingWords, ThePanelListsWaitingWordsFirstAndSignOutKeepsThem) {
  initial.recent = {{"01HZX3V4Q8K2M5N7P9R1S3TW05", "sent", kNotebook, "u1", 5}};
  initial.pending = {waiting("older", "u1", "k-1"), waiting("theirs", "u2", "k-2"),
                     waiting("newer", "u1", "k-3")};
  online = false;
  serve([](const auto&) { return answer(201, R"([{"id":"W"}])"); });
  auto recent = call(WindowLabel::panel, "recent");
  ASSERT_TRUE(recent);
  EXPECT_EQ(recent->dump(),
            std::string(R"([{"id":null,"headword":"newer","notebookId":")") + kNotebook +
                R"(","userId":"u1","addedAt":1600000000000,"pending":true},)" +
                R"({"id":null,"headword":"older","notebookId":")" + kNotebook +
                R"(","userId":"u1","addedAt":1600000000000,"pending":true},)" +
                R"({"id":"01HZX3V4Q8K2M5N7P9R1S3TW05","headword":"sent","notebookId":")" +
                kNotebook + R"(","userId":"u1","addedAt":5}])");
  EXPECT_EQ(call(WindowLabel::settings, "state")->at("pendingWords"), 2);

  ASSERT_TRUE(call(WindowLabel::settings, "disconnect"));
  const auto settings = *file_settings();
  EXPECT_TRUE(settings.recent.empty());
  EXPECT_EQ(settings.pending.size(), 3u);
}

}  // namespace
}  // namespace skrivo

// One press: the selection is read off the window thread and the card opens with the focus the
// press granted.
#include "capture/capture_step.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "account/user.hpp"
#include "fakes/fake_platform.hpp"
#include "fakes/scripted_http.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;

TEST(CaptureStep, APressReadsOnItsOwnThreadAndPresentsWithItsToken) {
  testing::FakePlatform fake;
  AppState app(BuildConfig{"http://api.test", "http://app.test", false}, fake.services(),
               LoadedSettings{Settings{"device", kDefaultShortcut, true, std::nullopt, {}, {}},
                              "/cfg/settings.json", false});
  fake.selection.next.text = "serendipity";
  fake.selection.next.app = "Reader";
  fake.selection.next.via = CaptureVia::accessibility;

  capture_on_press(app, platform::ActivationToken{1234});
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (fake.shell.run_posted() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the card was never presented";
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(fake.shell.card_tokens, std::vector<std::uint32_t>{1234});
  auto stored = app.capture.copy();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->text, "serendipity");
  EXPECT_EQ(stored->app, "Reader");
  // The card's first `state` comes with the card, holding this capture (no account: no notebooks).
  ASSERT_EQ(fake.shell.card_answers_given.size(), 1u);
  const Json answers = Json::parse(fake.shell.card_answers_given[0]);
  EXPECT_EQ(answers["state"]["capture"]["text"], "serendipity");
  EXPECT_EQ(answers["state"]["connected"], false);
}

TEST(CaptureStep, TheNotebooksAreFetchedWhileTheSelectionIsRead) {
  testing::FakePlatform fake;
  fake.credentials.secret = format_saved_session({"r1", User{"u1", "ana@example.com", "Ana"}});
  fake.http.handler = [](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
    if (request.url.ends_with("/auth/refresh"))
      return testing::answer(200, R"({"accessToken":"t","expiresIn":3600})");
    if (request.url.ends_with("/notebooks"))
      return testing::answer(200, R"([{"id":"n1","name":"Words"}])");
    return testing::answer(404);
  };
  AppState app(BuildConfig{"http://api.test", "http://app.test", false}, fake.services(),
               LoadedSettings{Settings{"device", kDefaultShortcut, true, std::nullopt, {}, {}},
                              "/cfg/settings.json", false});
  fake.selection.next.text = "serendipity";
  bool asked_while_reading = false;
  fake.selection.while_reading = [&fake, &asked_while_reading] {
    // A slow read: the service is asked meanwhile, not after it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fake.http.count("/notebooks") == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    asked_while_reading = fake.http.count("/notebooks") == 1;
  };

  capture_on_press(app, platform::ActivationToken{7});
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (fake.shell.run_posted() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the card was never presented";
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_TRUE(asked_while_reading);
  ASSERT_EQ(fake.shell.card_answers_given.size(), 1u);
  const Json state = Json::parse(fake.shell.card_answers_given[0])["state"];
  EXPECT_EQ(state["capture"]["text"], "serendipity");
  EXPECT_EQ(state["notebooks"][0]["id"], "n1");
  EXPECT_EQ(state["notebookId"], "n1");
}

// An application whose executable name is not UTF-8 (a copy named "caf\xE9"), or a reader that
// hands over such bytes: the press still opens the card, with replacement characters.
TEST(CaptureStep, TextThatIsNotUtf8ReachesTheCardWithReplacementCharacters) {
  testing::FakePlatform fake;
  AppState app(BuildConfig{"http://api.test", "http://app.test", false}, fake.services(),
               LoadedSettings{Settings{"device", kDefaultShortcut, true, std::nullopt, {}, {}},
                              "/cfg/settings.json", false});
  fake.selection.next.text = "caf\xE9";
  fake.selection.next.context = "au caf\xE9 \xF0\x9F";
  fake.selection.next.app = "caf\xE9";
  fake.selection.next.via = CaptureVia::clipboard;

  capture_on_press(app, platform::ActivationToken{5});
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (fake.shell.run_posted() == 0) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the card was never presented";
    std::this_thread::sleep_for(1ms);
  }
  const std::string replaced = "caf\xEF\xBF\xBD";
  auto stored = app.capture.copy();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->app, replaced);
  EXPECT_EQ(stored->text, replaced);
  EXPECT_EQ(stored->context, "au " + replaced + " \xEF\xBF\xBD\xEF\xBF\xBD");
  ASSERT_EQ(fake.shell.card_answers_given.size(), 1u);
  const Json answers = Json::parse(fake.shell.card_answers_given[0]);
  EXPECT_EQ(answers["state"]["capture"]["app"], replaced);
  // What later commands answer with is as valid: the strict writer accepts it.
  EXPECT_NO_THROW((void)capture_to_json(*stored).dump());
}

}  // namespace
}  // namespace skrivo

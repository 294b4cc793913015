// One press: the selection is read off the window thread and the card opens with the focus the
// press granted.
#include "capture/capture_step.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "fakes/fake_platform.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;

TEST(CaptureStep, APressReadsOnItsOwnThreadAndPresentsWithItsToken) {
  testing::FakePlatform fake;
  AppState app(BuildConfig{"http://api.test", "http://app.test", false}, fake.services(),
               LoadedSettings{Settings{"device", kDefaultShortcut, true, std::nullopt, {}, {}}, "/cfg/settings.json", false});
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

}  // namespace
}  // namespace skrivo

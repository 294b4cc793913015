// A page's message on its way to the commands: the envelope, the caller taken from the window,
// one answer on the main thread, and the card's own move request.
#include "desktop/page_bridge.hpp"

#include <gtest/gtest.h>

#include <deque>

namespace skrivo {
namespace {

struct Call {
  WindowLabel caller;
  std::string name;
  Json args;
};

class PageBridgeTest : public ::testing::Test {
 protected:
  std::vector<std::pair<bool, std::string>> answers;
  PageAnswer answer() {
    return [this](bool ok, const std::string& value) { answers.emplace_back(ok, value); };
  }
  void run_main() {
    while (!main_thread.empty()) {
      auto work = std::move(main_thread.front());
      main_thread.pop_front();
      work();
    }
  }

  std::vector<Call> calls;
  std::vector<Reply> replies;
  std::vector<std::tuple<WindowLabel, double, double>> moves;
  std::deque<std::function<void()>> main_thread;
  PageBridge bridge{
      [this](WindowLabel caller, std::string name, Json args, Reply reply) {
        calls.push_back({caller, name, args});
        replies.push_back(std::move(reply));
      },
      [this](WindowLabel label, double x, double y) { moves.emplace_back(label, x, y); },
      [this](std::function<void()> work) { main_thread.push_back(std::move(work)); }};
};

TEST_F(PageBridgeTest, ACommandGoesOutWithItsWindowAndItsAnswerComesBackOnTheMainThread) {
  bridge.receive(WindowLabel::panel,
                 R"({"id":4,"command":"recent","args":{"limit":3},"window":"settings"})", answer());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].caller, WindowLabel::panel);  // never what the message says
  EXPECT_EQ(calls[0].name, "recent");
  EXPECT_EQ(calls[0].args, Json({{"limit", 3}}));

  replies[0].ok(Json::array({1, 2}));
  replies[0].fail("offline");    // a second answer is dropped
  EXPECT_TRUE(answers.empty());  // not until the main thread runs it
  run_main();
  EXPECT_EQ(answers, (std::vector<std::pair<bool, std::string>>{{true, "[1,2]"}}));
}

TEST_F(PageBridgeTest, AnswersAFailureAndAForgottenReply) {
  bridge.receive(WindowLabel::popup, R"({"id":1,"command":"lookup"})", answer());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args, Json::object());  // arguments left out are an empty object
  replies[0].fail("ai_unavailable");
  replies.clear();
  bridge.receive(WindowLabel::popup, R"({"id":2,"command":"state","args":{}})", answer());
  replies.clear();  // a handler that drops its reply still answers
  run_main();
  EXPECT_EQ(answers, (std::vector<std::pair<bool, std::string>>{{false, "ai_unavailable"},
                                                                {false, "error"}}));
}

TEST_F(PageBridgeTest, AMessageThatIsNoCommandIsAnsweredWithError) {
  for (const char* text :
       {"", "not json", "[]", R"({"args":{}})", R"({"command":7})", R"("state")"}) {
    answers.clear();
    bridge.receive(WindowLabel::settings, text, answer());
    run_main();
    EXPECT_EQ(answers, (std::vector<std::pair<bool, std::string>>{{false, "error"}})) << text;
  }
  EXPECT_TRUE(calls.empty());
}

TEST_F(PageBridgeTest, OnlyTheCardMovesItsOwnWindow) {
  for (WindowLabel caller : kAllWindows) {
    bridge.receive(caller, R"({"id":1,"command":"__drag__","args":{"x":10,"y":20.5}})", answer());
  }
  bridge.receive(WindowLabel::popup, R"({"id":2,"command":"__drag__","args":{"x":"10"}})",
                 answer());
  run_main();
  EXPECT_EQ(moves,
            (std::vector<std::tuple<WindowLabel, double, double>>{{WindowLabel::popup, 10, 20.5}}));
  EXPECT_EQ(answers.size(), 4u);  // each is answered, none reaches the commands
  EXPECT_TRUE(calls.empty());
}

TEST(BridgeScript, NamesItsPlatformAndCarriesThePostFunction) {
  const std::string script =
      bridge_script("windows", "(m) => window.chrome.webview.postMessage(m)");
  EXPECT_NE(script.find(R"(const platform = "windows";)"), std::string::npos);
  EXPECT_NE(script.find("const post = (m) => window.chrome.webview.postMessage(m);"),
            std::string::npos);
  EXPECT_NE(script.find("__SKRIVO_ANSWER__"), std::string::npos);
  // A platform name cannot break out of its string.
  EXPECT_NE(bridge_script(R"(x"; alert(1); ")", "p").find(R"("x\"; alert(1); \"")"),
            std::string::npos);
}

}  // namespace
}  // namespace skrivo

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "commands/remember_word.hpp"
#include "fakes/fake_platform.hpp"
#include "runtime/task_runtime.hpp"

namespace skrivo {
namespace {

TEST(Concurrency, WordsRememberedAtOnceAreAllKeptUpToTheLimit) {
  testing::FakePlatform fake;
  AppState app({"http://api", "http://app", false}, fake.services(),
               LoadedSettings{Settings{}, "/cfg/settings.json", false});
  std::vector<std::thread> threads;
  for (int i = 0; i < 5; ++i) {
    threads.emplace_back([&app, i] {
      remember_word(app, RecentWord{"W" + std::to_string(i), "h" + std::to_string(i), "N", "U", 1});
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(app.settings.snapshot().recent.size(), 5u);
  EXPECT_EQ(fake.shell.events_copy().size(), 5u);
  EXPECT_EQ(fake.system.writes, 5);
}

TEST(Concurrency, TaskCommandsAnswerFromThePoolWhileCapturesArrive) {
  testing::FakePlatform fake;
  AppState app({"http://api", "http://app", false}, fake.services(),
               LoadedSettings{Settings{}, "/cfg/settings.json", false});
  TaskRuntime runtime(4);
  CommandDispatcher dispatcher(app, runtime);

  std::atomic<int> answered{0};
  std::thread captures([&app] {
    for (int i = 0; i < 200; ++i) {
      Capture capture;
      capture.text = "w" + std::to_string(i);
      app.capture.store(capture);
      (void)app.capture.copy();
    }
  });
  for (int i = 0; i < 50; ++i) {
    dispatcher.dispatch(WindowLabel::panel, "recent", Json::object(),
                        Reply([&answered](CommandOutcome outcome) {
                          if (outcome) answered.fetch_add(1);
                        }));
  }
  captures.join();
  runtime.join();
  EXPECT_EQ(answered.load(), 50);
}

TEST(Concurrency, FiftyCallsRefusedTogetherCauseOneRefresh) {
  testing::FakePlatform fake;
  fake.credentials.secret = format_saved_session({"r1", User{"u1", "ana@example.com", "Ana"}});
  ServiceClient client{"http://api.test/api/v1", fake.http, fake.credentials, fake.system};
  client.adopt_session({"expired-on-server", 3600, "r1", User{"u1", "e", "d"}});
  std::atomic<int> refreshes{0};
  fake.http.handler =
      [&refreshes](const platform::HttpRequest& request) -> Result<platform::HttpResponse> {
    if (request.url.ends_with("/auth/refresh")) {
      const int n = ++refreshes;
      return testing::answer(200,
                             R"({"accessToken":"t)" + std::to_string(n) + R"(","expiresIn":3600})");
    }
    return testing::header(request, "Authorization") == "Bearer expired-on-server"
               ? testing::answer(401)
               : testing::answer(200, "{}");
  };
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int i = 0; i < 50; ++i) {
    threads.emplace_back([&] {
      if (client.request("GET", "/notebooks", std::nullopt, false)) ok.fetch_add(1);
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 50);
  EXPECT_EQ(refreshes, 1);
}

}  // namespace
}  // namespace skrivo

// Words added while the local service cannot be reached, sent once it can, over real HTTP.
#include <gtest/gtest.h>

#include <thread>

#include "core/add_word_args.hpp"
#include "core/command_fixture.hpp"
#include "devservice/testing/devservice_process.hpp"
#include "native/native_http.hpp"

namespace skrivo {
namespace {

using namespace std::chrono_literals;
using testing::add_word_args;
using testing::typed_word;

class PendingFlow : public testing::CommandFixture {
 protected:
  PendingFlow() {
    config.api_origin = service.base_url();
    config.app_origin = service.base_url();
    http = testing::make_native_http_client();
    fake.http.handler = [this](const platform::HttpRequest& request) {
      return http->send(request);
    };
    auto session = service.mint_session();
    fake.credentials.secret = format_saved_session(
        {session.at("refreshToken").get<std::string>(), *user_from_json(session.at("user"))});
    runtime().set_delay_hook([this](TaskRuntime::Duration wait) {
      return retry_soon ? TaskRuntime::Duration(5ms) : wait;
    });
  }
  ~PendingFlow() override { runtime().join(); }

  // The keys of the word requests the service received.
  std::vector<std::string> word_keys() {
    std::vector<std::string> keys;
    for (const auto& request : service.requests()) {
      if (request.at("method") == "POST" &&
          request.at("path").get<std::string>().ends_with("/words")) {
        keys.push_back(request.at("headers").value("Idempotency-Key", ""));
      }
    }
    return keys;
  }

  template <class Condition>
  bool eventually(Condition condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) std::this_thread::sleep_for(10ms);
    return condition();
  }

  devservice::DevserviceProcess service;
  std::unique_ptr<platform::HttpClient> http;
  std::atomic<bool> retry_soon{true};
};

TEST_F(PendingFlow, DroppedConnectionsKeepTheWordAndTheServiceGetsItOnceWhenBack) {
  const std::string notebook =
      call(WindowLabel::popup, "state")->at("notebookId").get<std::string>();
  service.clear_requests();
  service.add_fault({{"method", "POST"},
                     {"path", "/api/v1/notebooks/*/words"},
                     {"action", "drop"},
                     {"times", 3}});

  auto added =
      call(WindowLabel::popup, "add_word", add_word_args(notebook, typed_word("serendipity")));
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->dump(), R"({"queued":true})");

  ASSERT_TRUE(eventually([&] { return app().settings.snapshot().pending.empty(); }));
  const auto keys = word_keys();
  ASSERT_EQ(keys.size(), 4u);  // three dropped, one answered
  for (const auto& key : keys) EXPECT_EQ(key, keys[0]);

  const auto recent = app().settings.snapshot().recent;
  ASSERT_EQ(recent.size(), 1u);
  EXPECT_EQ(recent[0].headword, "serendipity");
  // The id is the service's own: the same key gets the same answer again.
  Json body = Json::object();
  body["items"] = Json::array({Json{{"headword", "serendipity"}, {"source", "manual"}}});
  auto token = app().api.access_token();
  ASSERT_TRUE(token);
  auto replay = http->send({"POST",
                            service.api_url() + "/notebooks/" + notebook + "/words",
                            {{"Authorization", "Bearer " + *token},
                             {"Content-Type", "application/json"},
                             {"Idempotency-Key", keys[0]}},
                            body.dump()});
  ASSERT_TRUE(replay);
  EXPECT_EQ(Json::parse(replay->body).at(0).at("id"), recent[0].id);
  EXPECT_EQ(call(WindowLabel::popup, "add_word", add_word_args(notebook, typed_word("serendipity")))
                .error(),
            "duplicate");
}

TEST_F(PendingFlow, AnAnswerLostOnTheWayAndARestartAddTheWordOnce) {
  retry_soon = false;  // this run never tries again: it is as good as killed
  const std::string notebook =
      call(WindowLabel::popup, "state")->at("notebookId").get<std::string>();
  service.clear_requests();
  // Twice: a client may send a request again by itself when a reused connection breaks.
  service.add_fault({{"method", "POST"},
                     {"path", "/api/v1/notebooks/*/words"},
                     {"action", "lose_answer"},
                     {"times", 2}});
  auto added =
      call(WindowLabel::popup, "add_word", add_word_args(notebook, typed_word("ephemeral")));
  ASSERT_TRUE(added) << added.error();
  EXPECT_EQ(added->dump(), R"({"queued":true})");

  // The next start reads the word back from the file and sends it with the same key.
  auto content = parse_settings(fake.system.files.at(testing::kPath));
  ASSERT_TRUE(content);
  Settings stored = settings_from_file(std::move(*content), Settings{});
  ASSERT_EQ(stored.pending.size(), 1u);
  {
    TaskRuntime runtime(2);
    AppState restarted(config, fake.services(), LoadedSettings{stored, testing::kPath, false});
    CommandDispatcher dispatcher(restarted, runtime);
    ASSERT_TRUE(eventually([&] { return restarted.settings.snapshot().pending.empty(); }));
    runtime.join();
    ASSERT_EQ(restarted.settings.snapshot().recent.size(), 1u);
    EXPECT_EQ(restarted.settings.snapshot().recent[0].id.size(), 26u);
  }
  const auto keys = word_keys();
  ASSERT_GE(keys.size(), 2u);
  for (const auto& key : keys) EXPECT_EQ(key, stored.pending[0].key);
  EXPECT_EQ(call(WindowLabel::popup, "add_word", add_word_args(notebook, typed_word("ephemeral")))
                .error(),
            "duplicate");
}

}  // namespace
}  // namespace skrivo

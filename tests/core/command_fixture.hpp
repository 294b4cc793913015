#pragma once
// A core with fake platform services, called the way a page calls it.

#include <gtest/gtest.h>

#include <future>

#include "app/app_state.hpp"
#include "commands/dispatcher.hpp"
#include "fakes/fake_platform.hpp"
#include "runtime/task_runtime.hpp"
#include "settings/settings_codec.hpp"

namespace skrivo::testing {

using namespace std::chrono_literals;

inline constexpr const char* kNotebook = "01HZX3V4Q8K2M5N7P9R1S3T5V7";
inline const std::filesystem::path kPath = "/cfg/app.skrivo.desktop/settings.json";

class CommandFixture : public ::testing::Test {
 protected:
  CommandFixture() { fake.hotkeys.hold(kDefaultShortcut); }

  AppState& app() {
    if (!app_) {
      LoadedSettings loaded{initial, kPath, false};
      app_ = std::make_unique<AppState>(config, fake.services(), std::move(loaded));
      dispatcher_ = std::make_unique<CommandDispatcher>(*app_, runtime_);
    }
    return *app_;
  }

  // Calls a command the way a page does and waits for its one answer.
  CommandOutcome call(WindowLabel window, std::string_view name, std::string_view args = "{}") {
    app();
    auto answer = std::make_shared<std::promise<CommandOutcome>>();
    auto future = answer->get_future();
    dispatcher_->dispatch(window, name, Json::parse(args), Reply([answer](CommandOutcome outcome) {
                            answer->set_value(std::move(outcome));
                          }));
    while (future.wait_for(5ms) != std::future_status::ready) fake.shell.run_posted();
    fake.shell.run_posted();
    return future.get();
  }

  // Starts a call and hands back its answer to come.
  std::future<CommandOutcome> start(WindowLabel window, std::string_view name,
                                    std::string_view args = "{}") {
    app();
    auto answer = std::make_shared<std::promise<CommandOutcome>>();
    auto future = answer->get_future();
    dispatcher_->dispatch(window, name, Json::parse(args), Reply([answer](CommandOutcome outcome) {
                            answer->set_value(std::move(outcome));
                          }));
    return future;
  }

  std::optional<Settings> file_settings() {
    auto it = fake.system.files.find(kPath);
    if (it == fake.system.files.end()) return std::nullopt;
    auto content = parse_settings(it->second);
    if (!content) return std::nullopt;
    return settings_from_file(std::move(*content), Settings{});
  }

  void sign_in(const std::string& user_id) {
    fake.credentials.secret =
        format_saved_session({"r", User{user_id, user_id + "@example.com", user_id}});
  }

  FakePlatform fake;
  BuildConfig config{"http://api.test", "http://app.test", false};
  Settings initial{"device", kDefaultShortcut, true, std::nullopt, {}, {}};

  TaskRuntime& runtime() { return runtime_; }

 private:
  std::unique_ptr<AppState> app_;
  std::unique_ptr<CommandDispatcher> dispatcher_;
  TaskRuntime runtime_{4};  // joined first, before what its tasks use goes away
};

}  // namespace skrivo::testing

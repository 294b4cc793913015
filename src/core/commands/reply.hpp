#pragma once
// The answer to one command call: a JSON result or a failure string, sent exactly once.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "api/failure_codes.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace skrivo {

using CommandOutcome = Result<Json, std::string>;

class Reply {
 public:
  using Sink = std::function<void(CommandOutcome)>;

  explicit Reply(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // The first answer wins; later ones are dropped. Copies share the one answer.
  void send(CommandOutcome outcome) const { state_->send(std::move(outcome)); }
  void ok(Json value = nullptr) const { send(std::move(value)); }
  void fail(std::string_view error) const { send(skrivo::fail(std::string(error))); }

 private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    // A call whose handler dropped every copy without answering still gets one.
    ~State() {
      if (!answered.exchange(true)) sink(skrivo::fail(std::string(failure::error)));
    }
    void send(CommandOutcome outcome) {
      if (!answered.exchange(true)) sink(std::move(outcome));
    }
    Sink sink;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<State> state_;
};

}  // namespace skrivo

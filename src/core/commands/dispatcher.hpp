#pragma once
// Runs a page's command: through the gate, then on the main thread or the task pool. It also
// keeps the sender of the words that wait for the service, which the commands feed.

#include <string_view>

#include "commands/command_table.hpp"
#include "pending/pending_sender.hpp"

namespace skrivo {

class CommandDispatcher {
 public:
  // Sends the words left waiting by the last run, if the service answers.
  CommandDispatcher(AppState& app, TaskRuntime& runtime);

  // Every call gets exactly one answer through `reply`, from whichever thread finishes it.
  void dispatch(WindowLabel caller, std::string_view name, Json args, Reply reply);

 private:
  AppState& app_;
  TaskRuntime& runtime_;
  PendingSender pending_;
};

}  // namespace skrivo

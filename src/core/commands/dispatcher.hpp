#pragma once
// Runs a page's command: through the gate, then on the main thread or the task pool.

#include <string_view>

#include "commands/command_table.hpp"

namespace skrivo {

class CommandDispatcher {
 public:
  CommandDispatcher(AppState& app, TaskRuntime& runtime) : app_(app), runtime_(runtime) {}

  // Every call gets exactly one answer through `reply`, from whichever thread finishes it.
  void dispatch(WindowLabel caller, std::string_view name, Json args, Reply reply);

 private:
  AppState& app_;
  TaskRuntime& runtime_;
};

}  // namespace skrivo

#pragma once
// The one table of commands the pages may call: arguments, granted windows, thread, handler.
// The gate and the dispatcher both read it, so there is no second list to keep in step.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_label.hpp"
#include "commands/reply.hpp"

namespace skrivo {

struct AppState;
class TaskRuntime;
class PendingSender;

enum class ArgType { string, boolean, number, object, string_or_null };
enum class RunsOn { window_thread, task };

struct ArgumentRule {
  std::string_view name;
  ArgType type;
};

struct CommandContext {
  AppState& app;
  TaskRuntime& runtime;
  WindowLabel caller;
  PendingSender& pending;
};

using CommandHandler = void (*)(CommandContext& context, const Json& args, Reply reply);

struct CommandRule {
  std::string_view name;
  std::vector<ArgumentRule> args;
  bool popup = false;
  bool panel = false;
  bool settings = false;
  RunsOn runs_on = RunsOn::window_thread;
  CommandHandler handler = nullptr;

  bool granted_to(WindowLabel window) const;
};

std::span<const CommandRule> command_table();
const CommandRule* find_command(std::string_view name);

}  // namespace skrivo

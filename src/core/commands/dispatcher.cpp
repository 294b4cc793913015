#include "commands/dispatcher.hpp"

#include "app/app_state.hpp"
#include "commands/gate.hpp"
#include "runtime/task_runtime.hpp"

namespace skrivo {

CommandDispatcher::CommandDispatcher(AppState& app, TaskRuntime& runtime)
    : app_(app), runtime_(runtime), pending_(app, runtime) {
  app_.api.on_success([this] { pending_.kick(); });
  pending_.kick();
}

void CommandDispatcher::dispatch(WindowLabel caller, std::string_view name, Json args,
                                 Reply reply) {
  auto admitted = admit_call(caller, name, args);
  if (!admitted) {
    reply.fail(admitted.error());
    return;
  }
  const CommandRule* command = *admitted;
  auto run = [this, command, caller, args = std::move(args), reply]() mutable {
    CommandContext context{app_, runtime_, caller, pending_};
    command->handler(context, args, reply);
  };
  if (command->runs_on == RunsOn::task) {
    runtime_.post(std::move(run));
  } else {
    // Window-thread commands run one at a time, in the order they arrived.
    app_.platform.shell.post(std::move(run));
  }
}

}  // namespace skrivo

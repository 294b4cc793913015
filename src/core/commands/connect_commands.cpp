// The connect flow's commands. They answer "error" until the loopback sign-in is in place.

#include "commands/handlers.hpp"

namespace skrivo::handlers {

void connect(CommandContext&, const Json&, Reply reply) { reply.fail("error"); }
void cancel_connect(CommandContext&, const Json&, Reply reply) { reply.ok(); }

}  // namespace skrivo::handlers

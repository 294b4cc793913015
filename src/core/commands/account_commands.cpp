// Commands that talk to the service. They answer "error" until the service client is in place.

#include "commands/handlers.hpp"

namespace skrivo::handlers {

void state(CommandContext&, const Json&, Reply reply) { reply.fail("error"); }
void lookup(CommandContext&, const Json&, Reply reply) { reply.fail("error"); }
void add_word(CommandContext&, const Json&, Reply reply) { reply.fail("error"); }
void connect(CommandContext&, const Json&, Reply reply) { reply.fail("error"); }
void cancel_connect(CommandContext&, const Json&, Reply reply) { reply.ok(); }
void disconnect(CommandContext&, const Json&, Reply reply) { reply.fail("error"); }

}  // namespace skrivo::handlers

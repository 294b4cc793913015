#pragma once
// The checks every call passes before its handler runs: a known name, a window granted the
// command, and arguments of the declared types. Deny by default.

#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "util/result.hpp"

namespace skrivo {

// The command to run, or a text that names what was refused.
Result<const CommandRule*> admit_call(WindowLabel caller, std::string_view name, const Json& args);

// The argument check alone: nothing, or a text naming the argument and the command.
Status check_arguments(const CommandRule& command, const Json& args);

}  // namespace skrivo

#pragma once
// The checks every call passes before its handler runs: a known name, a window granted the
// command, and arguments of the declared types. Deny by default.

#include <cstddef>
#include <string>
#include <string_view>

#include "commands/command_table.hpp"
#include "util/result.hpp"

namespace skrivo {

// Limits on any call's arguments, counted over the whole JSON value. A page's arguments can be
// kept: a word waiting for the service is stored in the settings file, up to 100 of them. The
// largest real call, a word with its card (a few meanings and examples) and a whole paragraph as
// its sentence, is under 16 KiB and 6 levels deep; these leave room for richer cards while
// keeping the file of 100 such words a few megabytes.
inline constexpr std::size_t kArgumentBytesLimit = 32768;
inline constexpr std::size_t kArgumentDepthLimit = 16;

// The command to run, or a text that names what was refused.
Result<const CommandRule*> admit_call(WindowLabel caller, std::string_view name, const Json& args);

// The argument check alone: nothing, or a text naming the argument and the command.
Status check_arguments(const CommandRule& command, const Json& args);

}  // namespace skrivo

#include "commands/gate.hpp"

#include <utility>
#include <vector>

namespace skrivo {
namespace {

bool has_type(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::string:
      return value.is_string();
    case ArgType::boolean:
      return value.is_boolean();
    case ArgType::number:
      return value.is_number();
    case ArgType::object:
      return value.is_object();
    case ArgType::string_or_null:
      return value.is_string() || value.is_null();
  }
  return false;
}

std::string_view type_words(ArgType type) {
  switch (type) {
    case ArgType::string:
      return "a string";
    case ArgType::boolean:
      return "a boolean";
    case ArgType::number:
      return "a number";
    case ArgType::object:
      return "an object";
    case ArgType::string_or_null:
      return "a string or null";
  }
  return "a value";
}

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// True when arrays and objects nest deeper than `limit` levels, `value` itself the first. Walked
// without recursion, so that no nesting can exhaust the stack.
bool nested_deeper_than(const Json& value, std::size_t limit) {
  std::vector<std::pair<const Json*, std::size_t>> open{{&value, 1}};
  while (!open.empty()) {
    const auto [current, depth] = open.back();
    open.pop_back();
    if (!current->is_structured()) continue;
    if (depth > limit) return true;
    for (const Json& child : *current) open.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

Status check_arguments(const CommandRule& command, const Json& args) {
  if (!args.is_object()) {
    return fail("the arguments of command " + quoted(command.name) + " must be a JSON object");
  }
  if (nested_deeper_than(args, kArgumentDepthLimit)) {
    return fail("the arguments of command " + quoted(command.name) + " are nested more than " +
                std::to_string(kArgumentDepthLimit) + " levels deep");
  }
  // Measured as the compact JSON text; the depth is known to be small by now.
  if (args.dump(-1, ' ', false, Json::error_handler_t::replace).size() > kArgumentBytesLimit) {
    return fail("the arguments of command " + quoted(command.name) + " are larger than " +
                std::to_string(kArgumentBytesLimit) + " bytes");
  }
  for (const ArgumentRule& declared : command.args) {
    auto it = args.find(declared.name);
    if (it == args.end()) {
      // Null is a value: an argument that may be null must still be given.
      return fail("command " + quoted(command.name) + " is missing its argument " +
                  quoted(declared.name));
    }
    if (!has_type(*it, declared.type)) {
      return fail("argument " + quoted(declared.name) + " of command " + quoted(command.name) +
                  " must be " + std::string(type_words(declared.type)));
    }
  }
  return {};
}

Result<const CommandRule*> admit_call(WindowLabel caller, std::string_view name, const Json& args) {
  const CommandRule* command = find_command(name);
  if (!command) return fail("unknown command " + quoted(name));
  if (!command->granted_to(caller)) {
    return fail("command " + quoted(name) + " is not allowed from the " +
                quoted(window_name(caller)) + " window");
  }
  if (auto checked = check_arguments(*command, args); !checked) return fail(checked.error());
  return command;
}

}  // namespace skrivo

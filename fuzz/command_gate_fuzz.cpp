// The gate takes any page-supplied arguments: it must answer, never crash, and never admit a call
// whose arguments do not match the command's declared types or pass its limits of nesting and size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/gate.hpp"

namespace {

// How many arrays and objects deep the value nests, itself the first; counted here apart from
// the gate's own count.
std::size_t nesting_depth(const skrivo::Json& value) {
  std::size_t deepest = 0;
  std::vector<std::pair<const skrivo::Json*, std::size_t>> open{{&value, 1}};
  while (!open.empty()) {
    const auto [current, depth] = open.back();
    open.pop_back();
    if (!current->is_array() && !current->is_object()) continue;
    deepest = std::max(deepest, depth);
    for (const skrivo::Json& child : *current) open.emplace_back(&child, depth + 1);
  }
  return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto& table = skrivo::command_table();
  const skrivo::CommandRule& command = table[data[0] % table.size()];
  const skrivo::WindowLabel window = skrivo::kAllWindows[data[1] % skrivo::kAllWindows.size()];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  skrivo::Json args = skrivo::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (args.is_discarded()) return 0;
  auto admitted = skrivo::admit_call(window, command.name, args);
  if (admitted) {
    if (!command.granted_to(window) || !args.is_object()) std::abort();
    if (nesting_depth(args) > skrivo::kArgumentDepthLimit) std::abort();
    if (args.dump().size() > skrivo::kArgumentBytesLimit) std::abort();
    for (const skrivo::ArgumentRule& declared : command.args) {
      auto it = args.find(declared.name);
      // Every declared argument must be given, even one that may be null.
      if (it == args.end()) std::abort();
      const bool ok =
          (declared.type == skrivo::ArgType::string && it->is_string()) ||
          (declared.type == skrivo::ArgType::boolean && it->is_boolean()) ||
          (declared.type == skrivo::ArgType::number && it->is_number()) ||
          (declared.type == skrivo::ArgType::object && it->is_object()) ||
          (declared.type == skrivo::ArgType::string_or_null && (it->is_string() || it->is_null()));
      if (!ok) std::abort();
    }
  } else if (admitted.error().empty()) {
    std::abort();
  }
  return 0;
}

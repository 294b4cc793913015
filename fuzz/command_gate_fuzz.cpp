// The gate takes any page-supplied arguments: it must answer, never crash, and never admit a call
// whose arguments do not match the command's declared types.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/gate.hpp"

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
    for (const skrivo::ArgumentRule& declared : command.args) {
      auto it = args.find(declared.name);
      // Every declared argument must be given, even one that may be null.
      if (it == args.end()) std::abort();
      const bool ok = (declared.type == skrivo::ArgType::string && it->is_string()) ||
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

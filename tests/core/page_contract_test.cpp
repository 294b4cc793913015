// The pages' bridge and the core's command table must name the same commands, arguments and
// failure codes; the pages keep their own list, so this reads theirs from the source.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "api/failure_codes.hpp"
#include "commands/command_table.hpp"

namespace skrivo {
namespace {

using Names = std::set<std::string>;

std::string bridge_source() {
  std::ifstream in(SKRIVO_BRIDGE_SOURCE);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// `call<T>("name", { a, b: value })` for every operation: the command and its argument keys.
std::map<std::string, Names> bridge_commands(const std::string& source) {
  static const std::regex call(R"re(call<[^(]*>\(\s*"([a-z_]+)"\s*(?:,\s*\{([^}]*)\})?\s*\))re");
  std::map<std::string, Names> commands;
  for (std::sregex_iterator it(source.begin(), source.end(), call), end; it != end; ++it) {
    Names& args = commands[(*it)[1].str()];
    std::stringstream keys((*it)[2].str());
    for (std::string key; std::getline(keys, key, ',');) {
      key = trimmed(key.substr(0, key.find(':')));
      if (!key.empty()) args.insert(key);
    }
  }
  return commands;
}

Names bridge_error_codes(const std::string& source) {
  std::smatch list;
  static const std::regex codes(R"re(ERROR_CODES\s*=\s*\[([^\]]*)\])re");
  if (!std::regex_search(source, list, codes)) return {};
  static const std::regex quoted(R"re("([^"]*)")re");
  const std::string items = list[1].str();
  Names out;
  for (std::sregex_iterator it(items.begin(), items.end(), quoted), end; it != end; ++it) {
    out.insert((*it)[1].str());
  }
  return out;
}

TEST(PageContract, TheBridgeCallsExactlyTheCoreCommandsWithTheirArguments) {
  const std::string source = bridge_source();
  ASSERT_FALSE(source.empty()) << SKRIVO_BRIDGE_SOURCE;
  std::map<std::string, Names> core;
  for (const CommandRule& command : command_table()) {
    Names& args = core[std::string(command.name)];
    for (const ArgumentRule& arg : command.args) args.insert(std::string(arg.name));
  }
  EXPECT_EQ(bridge_commands(source), core);
}

TEST(PageContract, ThePagesKnowExactlyTheCoreFailureCodes) {
  Names core;
  for (std::string_view code : failure::kAll) core.insert(std::string(code));
  EXPECT_EQ(bridge_error_codes(bridge_source()), core);
}

}  // namespace
}  // namespace skrivo

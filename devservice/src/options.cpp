#include "options.hpp"

#include <charconv>
#include <limits>
#include <optional>

namespace devservice {

const char* const usage_text =
    "usage: devservice [--port N] [--db PATH] [--test-control] [--notebooks-shape array|items]\n"
    "                  [--auto-allow] [--access-token-seconds N] [--job-polls N] [--wordnet-dir "
    "DIR]\n"
    "  --port N                  port on 127.0.0.1 (default 8787; 0 picks a free one)\n"
    "  --db PATH                 SQLite file (default: an in-memory database)\n"
    "  --test-control            enable the /__test/ control endpoints\n"
    "  --notebooks-shape SHAPE   GET /notebooks answers a bare array or {\"items\": [...]}\n"
    "  --auto-allow              the connect page approves at once\n"
    "  --access-token-seconds N  lifetime of access tokens (default 3600)\n"
    "  --job-polls N             polls until a card job is done (default 2)\n"
    "  --wordnet-dir DIR         folder of the WordNet dictionary files\n";

namespace {

std::optional<std::int64_t> parse_integer(const std::string& text, std::int64_t low,
                                          std::int64_t high) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc{} || ptr != end || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace

std::variant<Options, UsageError, HelpRequested> parse_options(
    const std::vector<std::string>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    std::string value;
    const bool takes_value = flag == "--port" || flag == "--db" || flag == "--notebooks-shape" ||
                             flag == "--access-token-seconds" || flag == "--job-polls" ||
                             flag == "--wordnet-dir";
    if (takes_value) {
      if (i + 1 >= args.size()) return UsageError{flag + " needs a value"};
      value = args[++i];
    }
    if (flag == "--help" || flag == "-h") {
      return HelpRequested{};
    } else if (flag == "--port") {
      const auto port = parse_integer(value, 0, 65535);
      if (!port) return UsageError{"--port takes a number from 0 to 65535"};
      options.port = static_cast<int>(*port);
    } else if (flag == "--db") {
      if (value.empty()) return UsageError{"--db takes a path"};
      options.db = value;
    } else if (flag == "--test-control") {
      options.test_control = true;
    } else if (flag == "--notebooks-shape") {
      if (value == "array")
        options.notebooks_shape = NotebooksShape::array;
      else if (value == "items")
        options.notebooks_shape = NotebooksShape::items;
      else
        return UsageError{"--notebooks-shape takes array or items"};
    } else if (flag == "--auto-allow") {
      options.auto_allow = true;
    } else if (flag == "--access-token-seconds") {
      const auto seconds = parse_integer(value, 0, std::int64_t{10} * 365 * 24 * 3600);
      if (!seconds) return UsageError{"--access-token-seconds takes a number of seconds"};
      options.access_token_seconds = *seconds;
    } else if (flag == "--job-polls") {
      const auto polls = parse_integer(value, 0, 1000);
      if (!polls) return UsageError{"--job-polls takes a number from 0 to 1000"};
      options.job_polls = static_cast<int>(*polls);
    } else if (flag == "--wordnet-dir") {
      options.wordnet_dir = value;
    } else {
      return UsageError{"unknown flag " + flag};
    }
  }
  return options;
}

}  // namespace devservice

// Command-line flags of the devservice program.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace devservice {

enum class NotebooksShape { array, items };

struct Options {
  int port = 8787;
  std::string db = ":memory:";
  bool test_control = false;
  NotebooksShape notebooks_shape = NotebooksShape::array;
  bool auto_allow = false;
  std::int64_t access_token_seconds = 3600;
  int job_polls = 2;
  std::string wordnet_dir = DEVSERVICE_WORDNET_DIR;
};

struct UsageError {
  std::string message;
};

struct HelpRequested {};

// Parses the flags after the program name.
std::variant<Options, UsageError, HelpRequested> parse_options(
    const std::vector<std::string>& args);

extern const char* const usage_text;

}  // namespace devservice

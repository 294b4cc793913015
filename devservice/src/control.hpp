// What the test-control endpoints steer: scripted faults per method and path, and the log of
// requests received. Both are shared by the server's threads and guarded by their own locks.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace devservice {

// `*` in the pattern matches any run of characters (slashes included); the rest must match exactly.
bool glob_match(std::string_view pattern, std::string_view text);

enum class FaultAction {
  respond,      // answer `status` with {"code": …} when a code is given
  empty,        // answer `status` with an empty body
  non_json,     // answer `status` with an HTML body
  drop,         // close the connection without answering
  lose_answer,  // serve the request as usual, then close the connection instead of answering
  pass,         // only the delay, then the request is served as usual
};

struct FaultRule {
  std::string id;
  std::string method = "*";
  std::string path;
  FaultAction action = FaultAction::respond;
  int status = 500;
  std::optional<std::string> code;
  std::int64_t delay_ms = 0;
  std::int64_t remaining = 1;
};

// Reads a rule from its JSON form; an error text for a malformed one.
std::variant<FaultRule, std::string> parse_fault(const nlohmann::json& body);
nlohmann::json to_json(const FaultRule& rule);

class Faults {
 public:
  std::string add(FaultRule rule);
  // The first rule matching the request, counted as used once (and dropped when used up).
  std::optional<FaultRule> take(const std::string& method, const std::string& path);
  nlohmann::json list() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<FaultRule> rules_;
  std::uint64_t next_id_ = 1;
};

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string query;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::int64_t time_ms = 0;
};

class RequestLog {
 public:
  static constexpr std::size_t capacity = 5000;
  void add(RecordedRequest request);
  nlohmann::json list() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<RecordedRequest> requests_;
  std::uint64_t next_sequence_ = 1;
  std::deque<std::uint64_t> sequences_;
};

}  // namespace devservice

#include "control.hpp"

#include <algorithm>

namespace devservice {

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one backtrack point.
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

std::string_view action_name(FaultAction action) {
  switch (action) {
    case FaultAction::respond:
      return "respond";
    case FaultAction::empty:
      return "empty";
    case FaultAction::non_json:
      return "non_json";
    case FaultAction::drop:
      return "drop";
    case FaultAction::lose_answer:
      return "lose_answer";
    case FaultAction::pass:
      return "pass";
  }
  return "respond";
}

}  // namespace

std::variant<FaultRule, std::string> parse_fault(const nlohmann::json& body) {
  if (!body.is_object()) return std::string("the fault must be a JSON object");
  static const std::vector<std::string> known = {"method", "path",    "action", "status",
                                                 "code",   "delayMs", "times"};
  for (const auto& [key, value] : body.items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) return "unknown member " + key;
  }
  FaultRule rule;
  if (body.contains("method")) {
    if (!body["method"].is_string() || body["method"].get<std::string>().empty())
      return std::string("method must be a non-empty string");
    rule.method = body["method"].get<std::string>();
    std::transform(rule.method.begin(), rule.method.end(), rule.method.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; });
  }
  if (!body.contains("path") || !body["path"].is_string() ||
      body["path"].get<std::string>().empty() ||
      (body["path"].get<std::string>()[0] != '/' && body["path"].get<std::string>()[0] != '*')) {
    return std::string("path must be a string beginning with / (use * as a wildcard)");
  }
  rule.path = body["path"].get<std::string>();
  const bool has_status = body.contains("status");
  if (has_status) {
    if (!body["status"].is_number_integer() || body["status"].get<std::int64_t>() < 100 ||
        body["status"].get<std::int64_t>() > 599) {
      return std::string("status must be an integer from 100 to 599");
    }
    rule.status = body["status"].get<int>();
  }
  if (body.contains("code") && !body["code"].is_null()) {
    if (!body["code"].is_string()) return std::string("code must be a string");
    rule.code = body["code"].get<std::string>();
  }
  if (body.contains("delayMs")) {
    if (!body["delayMs"].is_number_integer() || body["delayMs"].get<std::int64_t>() < 0 ||
        body["delayMs"].get<std::int64_t>() > 120000) {
      return std::string("delayMs must be an integer from 0 to 120000");
    }
    rule.delay_ms = body["delayMs"].get<std::int64_t>();
  }
  if (body.contains("times")) {
    if (!body["times"].is_number_integer() || body["times"].get<std::int64_t>() < 1) {
      return std::string("times must be a positive integer");
    }
    rule.remaining = body["times"].get<std::int64_t>();
  }
  std::string action = "respond";
  if (body.contains("action")) {
    if (!body["action"].is_string()) return std::string("action must be a string");
    action = body["action"].get<std::string>();
  } else if (!has_status) {
    action = rule.delay_ms > 0 ? "pass" : "respond";
  }
  if (action == "respond") {
    rule.action = FaultAction::respond;
    if (!has_status) return std::string("a respond fault needs a status");
  } else if (action == "empty" || action == "non_json") {
    rule.action = action == "empty" ? FaultAction::empty : FaultAction::non_json;
    if (!has_status) rule.status = 200;
  } else if (action == "drop") {
    rule.action = FaultAction::drop;
  } else if (action == "lose_answer") {
    rule.action = FaultAction::lose_answer;
  } else if (action == "pass") {
    rule.action = FaultAction::pass;
  } else {
    return std::string("action must be respond, empty, non_json, drop, lose_answer or pass");
  }
  return rule;
}

nlohmann::json to_json(const FaultRule& rule) {
  nlohmann::json out{{"id", rule.id},          {"method", rule.method},
                     {"path", rule.path},      {"action", action_name(rule.action)},
                     {"status", rule.status},  {"delayMs", rule.delay_ms},
                     {"times", rule.remaining}};
  out["code"] = rule.code ? nlohmann::json(*rule.code) : nlohmann::json(nullptr);
  return out;
}

std::string Faults::add(FaultRule rule) {
  std::lock_guard lock(mutex_);
  rule.id = "fault-" + std::to_string(next_id_++);
  rules_.push_back(rule);
  return rule.id;
}

std::optional<FaultRule> Faults::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if ((it->method == "*" || it->method == method) && glob_match(it->path, path)) {
      FaultRule found = *it;
      if (--it->remaining <= 0) rules_.erase(it);
      return found;
    }
  }
  return std::nullopt;
}

nlohmann::json Faults::list() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& rule : rules_) out.push_back(to_json(rule));
  return out;
}

void Faults::clear() {
  std::lock_guard lock(mutex_);
  rules_.clear();
}

void RequestLog::add(RecordedRequest request) {
  std::lock_guard lock(mutex_);
  requests_.push_back(std::move(request));
  sequences_.push_back(next_sequence_++);
  if (requests_.size() > capacity) {
    requests_.pop_front();
    sequences_.pop_front();
  }
}

nlohmann::json RequestLog::list() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < requests_.size(); ++i) {
    const RecordedRequest& request = requests_[i];
    nlohmann::json headers = nlohmann::json::object();
    for (const auto& [name, value] : request.headers) {
      if (headers.contains(name))
        headers[name] = headers[name].get<std::string>() + ", " + value;
      else
        headers[name] = value;
    }
    out.push_back({{"seq", sequences_[i]},
                   {"method", request.method},
                   {"path", request.path},
                   {"query", request.query},
                   {"headers", std::move(headers)},
                   {"body", request.body},
                   {"timeMs", request.time_ms}});
  }
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  requests_.clear();
  sequences_.clear();
}

}  // namespace devservice

#pragma once
// What a test-control request answered, read the same way whichever HTTP client carried it.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace skrivo::devservice {

// The answer's JSON (null for an empty body); a status outside 2xx is an error naming the call.
inline nlohmann::json control_answer(const std::string& method, const std::string& path, int status,
                                     const std::string& body) {
  if (status < 200 || status > 299) {
    throw std::runtime_error("devservice control: " + method + " " + path + " answered " +
                             std::to_string(status) + ": " + body);
  }
  if (body.empty()) return nullptr;
  return nlohmann::json::parse(body);
}

}  // namespace skrivo::devservice

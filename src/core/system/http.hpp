#pragma once
// One HTTP client for the whole process: shared connections, a total time limit per request.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace skrivo::platform {

// The most an answer's body may hold; a longer one is not read further and comes back as
// incomplete. The service's largest answers (lists of notebooks and words, a lookup's cards) are
// tens of kilobytes: this bounds what a faulty or hostile answer can make the program hold.
inline constexpr std::size_t kHttpBodyLimit = 4u << 20;

struct HttpRequest {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::optional<std::string> body;
  // The answer's headers the caller wants back, by name (in any case); the others are not kept.
  std::vector<std::string> answer_headers{};
};

struct HttpResponse {
  int status = 0;
  std::string body;
  // False when the status arrived but the body could not be read whole (time limit, reset).
  bool body_complete = true;
  // The answer's Content-Type as sent, empty when there was none.
  std::string content_type;
  // Each of the request's answer_headers the answer held, under the name asked, once for each
  // time it came.
  std::vector<std::pair<std::string, std::string>> headers{};
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Fails (with a diagnostic that holds no secret) only when no status arrived.
  virtual Result<HttpResponse> send(const HttpRequest& request) = 0;
};

}  // namespace skrivo::platform

#pragma once
// One request's answer as WinHTTP hands over its parts (the head, then the body piece by piece,
// or a failure), and what the caller gets from them: the first outcome stands, and whatever
// comes after it (a late piece, a failure after the deadline) changes nothing.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "system/http.hpp"

namespace skrivo::windows_platform {

class WinHttpAnswer {
 public:
  explicit WinHttpAnswer(std::chrono::milliseconds total_limit) : total_limit_(total_limit) {}

  // The status line and the headers have come; the body follows.
  void head(int status, std::string content_type,
            std::vector<std::pair<std::string, std::string>> headers);

  // The next piece of the body; an empty piece is its end. True when more is to be read; false at
  // the end, or at the body limit (the rest is left unread and the answer marked cut short).
  bool body(std::string_view piece);

  // WinHTTP gave up: `error` with the system's text for it. After the head, the answer stands
  // with its body cut short; before it, the request failed.
  void failed(DWORD error, std::string system_text);

  // The total limit passed: as a failure, with the time-out's own text.
  void deadline();

  bool done() const { return outcome_.has_value(); }

  // The outcome, once done.
  Result<platform::HttpResponse> take();

 private:
  void cut();

  std::chrono::milliseconds total_limit_;
  std::optional<platform::HttpResponse> response_;  // once the head has come
  std::optional<Result<platform::HttpResponse>> outcome_;
};

}  // namespace skrivo::windows_platform

#include "winhttp_answer.hpp"

#include <winhttp.h>

namespace skrivo::windows_platform {
namespace {

bool is_time_out(DWORD error) {
  return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT;
}

}  // namespace

void WinHttpAnswer::head(int status, std::string content_type,
                         std::vector<std::pair<std::string, std::string>> headers) {
  if (done() || response_) return;
  response_.emplace();
  response_->status = status;
  response_->content_type = std::move(content_type);
  response_->headers = std::move(headers);
}

bool WinHttpAnswer::body(std::string_view piece) {
  if (done() || !response_) return false;
  if (piece.empty()) {
    outcome_.emplace(std::move(*response_));
    return false;
  }
  std::string& kept = response_->body;
  // No answer may make the program hold more than the limit: the rest is left unread.
  if (piece.size() > platform::kHttpBodyLimit - kept.size()) {
    kept.append(piece.substr(0, platform::kHttpBodyLimit - kept.size()));
    cut();
    return false;
  }
  kept.append(piece);
  return true;
}

void WinHttpAnswer::failed(DWORD error, std::string system_text) {
  if (done()) return;
  if (response_) return cut();
  if (is_time_out(error)) return deadline();
  outcome_.emplace(fail(std::move(system_text)));
}

void WinHttpAnswer::deadline() {
  if (done()) return;
  if (response_) return cut();
  outcome_.emplace(fail("no answer within " + std::to_string(total_limit_.count()) + " ms"));
}

Result<platform::HttpResponse> WinHttpAnswer::take() {
  return std::move(*outcome_);
}

void WinHttpAnswer::cut() {
  response_->body_complete = false;
  outcome_.emplace(std::move(*response_));
}

}  // namespace skrivo::windows_platform

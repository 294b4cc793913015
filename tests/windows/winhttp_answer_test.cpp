// What the caller gets from the parts WinHTTP hands over: the body up to the program's limit, a
// failure after the status as the answer cut short, a time-out or the deadline as the limit's
// own text, and the first outcome whatever comes after it.
#include "winhttp_answer.hpp"

#include <gtest/gtest.h>
#include <winhttp.h>

#include <string>
#include <vector>

namespace skrivo::windows_platform {
namespace {

using namespace std::chrono_literals;
using platform::kHttpBodyLimit;

struct Step {
  enum Kind { kHead, kBody, kEnd, kFailed, kDeadline } kind;
  std::size_t size = 0;  // kBody: that many bytes, each the piece's own letter
  DWORD error = 0;       // kFailed
  bool more = false;     // kBody, kEnd: what the answer says about reading on
};

Step head() {
  return {Step::kHead};
}
Step body(std::size_t size, bool more) {
  return {Step::kBody, size, 0, more};
}
Step end() {
  return {Step::kEnd};
}
Step failed(DWORD error) {
  return {Step::kFailed, 0, error};
}
Step deadline() {
  return {Step::kDeadline};
}

TEST(WinHttpAnswer, GivesTheCallerWhatThePartsAmountTo) {
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::string error;  // empty: an answer, with this much body
    std::size_t body_size = 0;
    bool complete = true;
  } cases[] = {
      {"a whole answer", {head(), body(10, true), body(5, true), end()}, "", 15, true},
      {"an empty body", {head(), end()}, "", 0, true},
      {"a body of just the limit is whole",
       {head(), body(kHttpBodyLimit - 1, true), body(1, true), end()},
       "",
       kHttpBodyLimit,
       true},
      {"one byte past the limit: cut there, the rest left unread",
       {head(), body(kHttpBodyLimit - 1, true), body(2, false)},
       "",
       kHttpBodyLimit,
       false},
      {"a failure in the body keeps the answer, cut short",
       {head(), body(7, true), failed(ERROR_WINHTTP_CONNECTION_ERROR)},
       "",
       7,
       false},
      {"a time-out in the body too",
       {head(), body(7, true), failed(ERROR_WINHTTP_TIMEOUT)},
       "",
       7,
       false},
      {"the deadline in the body too", {head(), body(3, true), deadline()}, "", 3, false},
      {"a failure before the status is the system's text",
       {failed(ERROR_WINHTTP_CANNOT_CONNECT)},
       "the system's text",
       0,
       false},
      {"WinHTTP's time-out before the status is the limit's text",
       {failed(ERROR_WINHTTP_TIMEOUT)},
       "no answer within 1500 ms",
       0,
       false},
      {"the socket's time-out too", {failed(WSAETIMEDOUT)}, "no answer within 1500 ms", 0, false},
      {"the deadline before the status", {deadline()}, "no answer within 1500 ms", 0, false},
      {"nothing after a whole answer changes it",
       {head(), body(4, true), end(), body(3, false), failed(ERROR_WINHTTP_CONNECTION_ERROR),
        deadline()},
       "",
       4,
       true},
      {"nothing after the deadline changes it",
       {deadline(), head(), body(4, false), end(), failed(ERROR_WINHTTP_CANNOT_CONNECT)},
       "no answer within 1500 ms",
       0,
       false},
      {"nothing after a cut answer changes it",
       {head(), body(2, true), deadline(), body(3, false), end()},
       "",
       2,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WinHttpAnswer answer(1500ms);
    std::string sent;
    char letter = 'a';
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kHead:
          answer.head(200, "text/plain", {{"x-token", "t"}});
          break;
        case Step::kBody: {
          const std::string piece(step.size, letter++);
          sent += piece;
          EXPECT_EQ(answer.body(piece), step.more);
          break;
        }
        case Step::kEnd:
          EXPECT_EQ(answer.body({}), step.more);
          break;
        case Step::kFailed:
          answer.failed(step.error, "the system's text");
          break;
        case Step::kDeadline:
          answer.deadline();
          break;
      }
    }
    ASSERT_TRUE(answer.done());
    auto outcome = answer.take();
    if (!c.error.empty()) {
      ASSERT_FALSE(outcome) << "status " << outcome->status;
      EXPECT_EQ(outcome.error(), c.error);
      continue;
    }
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(outcome->status, 200);
    EXPECT_EQ(outcome->content_type, "text/plain");
    EXPECT_EQ(outcome->headers,
              (std::vector<std::pair<std::string, std::string>>{{"x-token", "t"}}));
    EXPECT_EQ(outcome->body_complete, c.complete);
    ASSERT_EQ(outcome->body.size(), c.body_size);
    // What was kept is the start of what came, in order.
    EXPECT_TRUE(outcome->body == sent.substr(0, c.body_size));
  }
}

}  // namespace
}  // namespace skrivo::windows_platform

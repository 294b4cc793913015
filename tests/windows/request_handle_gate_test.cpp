// The gate of a request handle: no call starts once the close was asked, the close waits for the
// calls under way, and exactly one of the gate's users makes it.
#include "request_handle_gate.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace skrivo::windows_platform {
namespace {

// 'e' enter, 'l' leave, 'c' close; what each step returned.
std::vector<bool> run(const std::string& steps) {
  RequestHandleGate gate;
  std::vector<bool> out;
  for (const char step : steps) {
    if (step == 'e') out.push_back(gate.enter());
    if (step == 'l') out.push_back(gate.leave());
    if (step == 'c') out.push_back(gate.close());
  }
  return out;
}

TEST(RequestHandleGate, SaysWhoClosesAndWhenNoCallMayStart) {
  const struct {
    const char* what;
    std::string steps;
    std::vector<bool> returned;
  } cases[] = {
      {"the close with no call under way is made at once", "c", {true}},
      {"no call starts once the close was asked", "ce", {true, false}},
      {"a call that returned leaves the close to whoever asks it", "elc", {true, false, true}},
      {"the close asked during a call is made when that call returns", "ecl", {true, false, true}},
      {"the last of two calls under way makes it", "eecll", {true, true, false, false, true}},
      {"the close is asked only once", "cc", {true, false}},
      {"a second ask during the call makes no second close", "eccl", {true, false, false, true}},
      {"a call nested in another leaves the close to the outer one",
       "eeclel",
       {true, true, false, false, false, true}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(c.steps), c.returned) << c.what << " (" << c.steps << ")";
  }
}

// Every order of up to 9 steps among callers who enter, leave what they entered, and ask for the
// close: the close is made once, with no call under way, and no call is made after it.
TEST(RequestHandleGate, InEveryOrderTheCloseIsMadeOnceAndNeverDuringOrBeforeACall) {
  const std::function<void(RequestHandleGate, std::string, int, int, bool)> explore =
      [&](RequestHandleGate gate, std::string steps, int under_way, int closes, bool asked) {
        // The end: the calls under way return.
        {
          RequestHandleGate rest = gate;
          int left = under_way;
          int made = closes;
          while (left > 0) {
            --left;
            if (rest.leave()) {
              ++made;
              EXPECT_EQ(left, 0) << steps;
            }
          }
          EXPECT_EQ(made, asked ? 1 : 0) << steps;
        }
        if (steps.size() == 9) return;
        {
          RequestHandleGate next = gate;
          const bool entered = next.enter();
          // A call after the close would be on a handle WinHTTP may have given to another request.
          EXPECT_EQ(entered, !asked) << steps << "e";
          explore(next, steps + "e", under_way + (entered ? 1 : 0), closes, asked);
        }
        if (under_way > 0) {
          RequestHandleGate next = gate;
          const bool close_now = next.leave();
          EXPECT_EQ(close_now, asked && under_way == 1) << steps << "l";
          explore(next, steps + "l", under_way - 1, closes + (close_now ? 1 : 0), asked);
        }
        {
          RequestHandleGate next = gate;
          const bool close_now = next.close();
          EXPECT_EQ(close_now, !asked && under_way == 0) << steps << "c";
          explore(next, steps + "c", under_way, closes + (close_now ? 1 : 0), true);
        }
      };
  explore(RequestHandleGate{}, "", 0, 0, false);
}

}  // namespace
}  // namespace skrivo::windows_platform

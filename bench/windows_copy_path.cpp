// The Windows selection reader's copy path, timed under Wine (or on Windows) against the test
// fixture application in front. Prints, for each road, the median and the slowest of its runs in
// milliseconds:
//   copied       the application copies its selection: snapshot, keys, the copy, the 30 ms pause,
//                reading it, putting the clipboard back
//   ignored      the application ignores Ctrl+C: the 400 ms wait runs out
//   keys held    Shift is held for the whole read and the copy is ignored: the 500 ms wait for the
//                keys and the 400 ms wait for the copy both run out (the slowest road but for
//                clipboard openings that are refused)
// Usage: skrivo_windows_copy_bench [RUNS]   (from the tests' folder, beside the fixture)
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reader_fixture.hpp"
#include "simulated_copy.hpp"

using namespace skrivo;
using Clock = std::chrono::steady_clock;

namespace {

void press_shift(bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = VK_SHIFT;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

// Runs the copy path `runs` times; false when a run did not give what the road expects.
bool time_road(const char* name, const std::wstring& arguments, bool expect_text, bool hold_shift,
               int runs) {
  windows_testing::ReaderFixture fixture(L"skrivo_fixture_reader.exe", arguments);
  if (!fixture.in_front()) {
    std::fprintf(stderr, "%s: the fixture did not come to the front\n", name);
    return false;
  }
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    if (hold_shift) press_shift(true);
    const Clock::time_point start = Clock::now();
    const std::optional<std::string> text = windows_platform::read_through_simulated_copy();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    if (hold_shift) press_shift(false);
    if (text.has_value() != expect_text) {
      std::fprintf(stderr, "%s: run %d %s text\n", name, i, text ? "got" : "got no");
      return false;
    }
  }
  std::sort(times.begin(), times.end());
  std::printf("%-10s median %7.1f ms  slowest %7.1f ms  (%d runs)\n", name, times[times.size() / 2],
              times.back(), runs);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  bool ok = time_road("copied", L"select \"alpha beta gamma\" beta", true, false, runs);
  ok = time_road("ignored", L"ignore-copy \"nothing to copy\"", false, false,
                 std::max(1, runs / 2)) &&
       ok;
  ok = time_road("keys held", L"ignore-copy \"nothing to copy\"", false, true,
                 std::max(1, runs / 2)) &&
       ok;
  return ok ? 0 : 1;
}

#pragma once
// Applications found missing from the accessibility bus, remembered for a while: the next presses
// in them go straight to the other sources instead of asking the bus again. An application joins
// the bus when it starts, so one that was missing a moment ago is still missing.

#include <chrono>
#include <map>

namespace skrivo {

class AbsentApps {
 public:
  using Clock = std::chrono::steady_clock;
  explicit AbsentApps(Clock::duration memory) : memory_(memory) {}

  bool absent(int pid, Clock::time_point now) const;
  void note_absent(int pid, Clock::time_point now);
  void note_present(int pid);

 private:
  Clock::duration memory_;
  std::map<int, Clock::time_point> since_;
};

}  // namespace skrivo

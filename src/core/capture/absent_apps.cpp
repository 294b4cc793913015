#include "capture/absent_apps.hpp"

#include <iterator>

namespace skrivo {

bool AbsentApps::absent(int pid, Clock::time_point now) const {
  const auto found = since_.find(pid);
  return found != since_.end() && now - found->second < memory_;
}

void AbsentApps::note_absent(int pid, Clock::time_point now) {
  for (auto it = since_.begin(); it != since_.end();) {
    it = now - it->second < memory_ ? std::next(it) : since_.erase(it);  // forgotten: kept small
  }
  since_[pid] = now;
}

void AbsentApps::note_present(int pid) {
  since_.erase(pid);
}

}  // namespace skrivo

#pragma once
// The cancel handle of one connect attempt, shared with the pending-connect slot. Signalled from
// the window thread, observed by the attempt on the task pool.

#include <functional>
#include <mutex>

namespace skrivo::auth {

class CancelSignal {
 public:
  // Wakes the attempt if it waits; otherwise the signal is kept and wakes it at its next wait.
  // An attempt ends at its first cancel, so the one permit is never taken back.
  void signal();
  bool signalled() const;

  // Runs `wake` once the signal is given: at once, on this thread, if it already was, else on
  // the thread that signals. Replaces a waiter that has not run yet. `wake` must not block.
  void on_signal(std::function<void()> wake);
  // Forgets the waiter without running it.
  void stop_waiting();

 private:
  mutable std::mutex mutex_;
  bool signalled_ = false;
  std::function<void()> waiter_;
};

}  // namespace skrivo::auth

#include "auth/cancel_signal.hpp"

#include <utility>

namespace skrivo::auth {

void CancelSignal::signal() {
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    signalled_ = true;
    wake = std::exchange(waiter_, nullptr);
  }
  // Outside the lock: the waiter may come back to stop_waiting().
  if (wake) wake();
}

bool CancelSignal::signalled() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

void CancelSignal::on_signal(std::function<void()> wake) {
  {
    std::lock_guard lock(mutex_);
    if (!signalled_) {
      waiter_ = std::move(wake);
      return;
    }
  }
  wake();
}

void CancelSignal::stop_waiting() {
  std::function<void()> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = std::exchange(waiter_, nullptr);
  }
}

}  // namespace skrivo::auth

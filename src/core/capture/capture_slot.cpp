#include "capture/capture_slot.hpp"

namespace skrivo {

void CaptureSlot::store(Capture capture) {
  std::lock_guard lock(mutex_);
  capture_ = std::move(capture);
}

std::optional<Capture> CaptureSlot::copy() const {
  std::lock_guard lock(mutex_);
  return capture_;
}

void CaptureSlot::clear() {
  std::lock_guard lock(mutex_);
  capture_.reset();
}

}  // namespace skrivo

#pragma once
// The latest capture, read by the card through `state` and emptied when the card hides.

#include <mutex>
#include <optional>

#include "capture/capture.hpp"

namespace skrivo {

class CaptureSlot {
 public:
  void store(Capture capture);
  std::optional<Capture> copy() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::optional<Capture> capture_;
};

}  // namespace skrivo

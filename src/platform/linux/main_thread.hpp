#pragma once
// The one way onto the GTK main thread, safe from any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "util/result_within.hpp"

namespace skrivo::linux_platform {

void post_to_main(std::function<void()> work);

// Runs `work` on the main thread and waits for its result, at most `limit`; nothing when it does
// not come in time (the work still runs, and its result is dropped). Never from the main thread.
template <class T>
std::optional<T> result_on_main(std::chrono::milliseconds limit, std::function<T()> work) {
  auto slot = std::make_shared<ResultSlot<T>>();
  post_to_main([slot, work = std::move(work)] { slot->fill(work); });
  return slot->take_within(limit);
}

}  // namespace skrivo::linux_platform

#pragma once
// The one way onto the GTK main thread, safe from any thread.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace skrivo::linux_platform {

void post_to_main(std::function<void()> work);

// Runs `work` on the main thread and waits for its result, at most `limit`; nothing when it does
// not come in time (the work still runs, and its result is dropped). Never from the main thread.
template <class T>
std::optional<T> result_on_main(std::chrono::milliseconds limit, std::function<T()> work) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> result;
    bool finished = false;
  };
  auto shared = std::make_shared<Shared>();
  post_to_main([shared, work = std::move(work)] {
    std::optional<T> result;
    try {
      result = work();
    } catch (...) {
      // Told as no result.
    }
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(result);
    shared->finished = true;
    shared->done.notify_all();
  });
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, limit, [&] { return shared->finished; })) return std::nullopt;
  return std::move(shared->result);
}

}  // namespace skrivo::linux_platform

#pragma once
// Work whose result is worth waiting for only a while. It runs on a thread of its own; a caller
// that stops waiting leaves it to finish alone, so `work` must own what it touches or use only
// what lives as long as the process.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace skrivo {

// The result of `work` if it comes within `limit`; nothing when it does not, when it throws, or
// when no thread can be started for it.
template <class T>
std::optional<T> result_within(std::chrono::milliseconds limit, std::function<T()> work) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<T> result;
  };
  auto shared = std::make_shared<Shared>();
  try {
    std::thread([shared, work = std::move(work)] {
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
    }).detach();
  } catch (const std::system_error&) {
    return std::nullopt;
  }
  std::unique_lock lock(shared->mutex);
  if (!shared->done.wait_for(lock, limit, [&] { return shared->finished; })) return std::nullopt;
  return std::move(shared->result);
}

}  // namespace skrivo

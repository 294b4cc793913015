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

// Work started now and waited for later, so that the caller can do something else meanwhile.
template <class T>
class StartedWork {
 public:
  explicit StartedWork(std::function<T()> work) : shared_(std::make_shared<Shared>()) {
    try {
      std::thread([shared = shared_, work = std::move(work)] {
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
      shared_.reset();  // no thread: no result
    }
  }

  // The result if it comes within `limit` from now; nothing when it does not, when the work threw,
  // when no thread could be started for it, or when it was taken already.
  std::optional<T> take_within(std::chrono::milliseconds limit) {
    if (!shared_) return std::nullopt;
    std::unique_lock lock(shared_->mutex);
    if (!shared_->done.wait_for(lock, limit, [this] { return shared_->finished; })) return std::nullopt;
    std::optional<T> result = std::move(shared_->result);
    shared_->result.reset();
    return result;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<T> result;
  };
  std::shared_ptr<Shared> shared_;
};

// The result of `work` if it comes within `limit`; nothing when it does not, when it throws, or
// when no thread can be started for it.
template <class T>
std::optional<T> result_within(std::chrono::milliseconds limit, std::function<T()> work) {
  return StartedWork<T>(std::move(work)).take_within(limit);
}

}  // namespace skrivo

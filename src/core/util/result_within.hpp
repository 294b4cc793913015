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

// A result that one thread gives and another waits for, a while. Shared by both, so that the
// giver may finish after the waiter has gone.
template <class T>
class ResultSlot {
 public:
  // Runs `work` and keeps its result; a work that throws gives none.
  void fill(const std::function<T()>& work) {
    std::optional<T> result;
    try {
      result = work();
    } catch (...) {
      // Told as no result.
    }
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    finished_ = true;
    done_.notify_all();
  }

  // The result if it comes within `limit` from now; nothing when it does not, when the work
  // threw, or when it was taken already.
  std::optional<T> take_within(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, limit, [this] { return finished_; })) return std::nullopt;
    std::optional<T> result = std::move(result_);
    result_.reset();
    return result;
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::optional<T> result_;
};

// Work started now and waited for later, so that the caller can do something else meanwhile.
template <class T>
class StartedWork {
 public:
  explicit StartedWork(std::function<T()> work) : slot_(std::make_shared<ResultSlot<T>>()) {
    try {
      std::thread([slot = slot_, work = std::move(work)] { slot->fill(work); }).detach();
    } catch (const std::system_error&) {
      slot_.reset();  // no thread: no result
    }
  }

  // The result if it comes within `limit` from now; nothing when it does not, when the work threw,
  // when no thread could be started for it, or when it was taken already.
  std::optional<T> take_within(std::chrono::milliseconds limit) {
    return slot_ ? slot_->take_within(limit) : std::nullopt;
  }

 private:
  std::shared_ptr<ResultSlot<T>> slot_;
};

// The result of `work` if it comes within `limit`; nothing when it does not, when it throws, or
// when no thread can be started for it.
template <class T>
std::optional<T> result_within(std::chrono::milliseconds limit, std::function<T()> work) {
  return StartedWork<T>(std::move(work)).take_within(limit);
}

}  // namespace skrivo

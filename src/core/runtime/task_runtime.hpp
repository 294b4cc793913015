#pragma once
// The shared pool that runs task commands and their timers off the main thread. Waits are
// timers, never sleeping threads, so a long wait holds no thread of the pool.

#include <asio/any_io_executor.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace skrivo {

class TaskRuntime {
 public:
  using Duration = std::chrono::steady_clock::duration;

  explicit TaskRuntime(std::size_t threads = 8);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void post(std::function<void()> work);
  // Runs `work` on the pool once `delay` has passed.
  void after(Duration delay, std::function<void()> work);
  // As `after`, for background waits that may go on forever: `join` calls them off unrun.
  void background_after(Duration delay, std::function<void()> work);
  asio::any_io_executor executor();
  // Calls off the background waits, waits for the other work posted so far and stops the pool.
  void join();

  // Tests: sees every requested delay and chooses the one actually waited.
  void set_delay_hook(std::function<Duration(Duration)> hook);
  // Tests: waits until no posted work and no timer is outstanding (work that posts more work
  // counts until that has run too); false when `limit` passed first.
  bool wait_idle(Duration limit);

 private:
  Duration adjusted(Duration delay);
  // Counts `work` as outstanding until it has run (or its timer was called off).
  std::function<void()> counted(std::function<void()> work);

  asio::thread_pool pool_;
  std::mutex hook_mutex_;
  std::function<Duration(Duration)> delay_hook_;
  std::mutex background_mutex_;
  bool joining_ = false;
  std::vector<std::weak_ptr<asio::steady_timer>> background_;
  std::mutex idle_mutex_;
  std::condition_variable idle_;
  std::atomic<std::size_t> outstanding_{0};
};

}  // namespace skrivo

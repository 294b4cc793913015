#pragma once
// The shared pool that runs task commands, their timers and network waits off the main thread.

#include <asio/any_io_executor.hpp>
#include <asio/thread_pool.hpp>
#include <functional>

namespace skrivo {

class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t threads = 4);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void post(std::function<void()> work);
  asio::any_io_executor executor();
  // Waits for the work posted so far and stops the pool.
  void join();

 private:
  asio::thread_pool pool_;
};

}  // namespace skrivo

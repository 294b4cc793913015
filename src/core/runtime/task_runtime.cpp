#include "runtime/task_runtime.hpp"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <memory>

namespace skrivo {

TaskRuntime::TaskRuntime(std::size_t threads) : pool_(threads) {}

TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::post(std::function<void()> work) { asio::post(pool_, std::move(work)); }

void TaskRuntime::after(Duration delay, std::function<void()> work) {
  {
    std::lock_guard lock(hook_mutex_);
    if (delay_hook_) delay = delay_hook_(delay);
  }
  auto timer = std::make_shared<asio::steady_timer>(pool_.get_executor(), delay);
  timer->async_wait([timer, work = std::move(work)](const std::error_code&) { work(); });
}

asio::any_io_executor TaskRuntime::executor() { return pool_.get_executor(); }

void TaskRuntime::join() { pool_.join(); }

void TaskRuntime::set_delay_hook(std::function<Duration(Duration)> hook) {
  std::lock_guard lock(hook_mutex_);
  delay_hook_ = std::move(hook);
}

}  // namespace skrivo

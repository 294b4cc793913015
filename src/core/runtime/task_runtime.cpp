#include "runtime/task_runtime.hpp"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <memory>

namespace skrivo {

TaskRuntime::TaskRuntime(std::size_t threads) : pool_(threads) {}

TaskRuntime::~TaskRuntime() {
  join();
}

void TaskRuntime::post(std::function<void()> work) {
  asio::post(pool_, counted(std::move(work)));
}

std::function<void()> TaskRuntime::counted(std::function<void()> work) {
  // Only a waiter of wait_idle needs the lock, so the count itself is lock-free; the last one
  // out takes the lock to notify, so that a waiter between its check and its wait still hears.
  outstanding_.fetch_add(1, std::memory_order_relaxed);
  return [this, work = std::move(work)] {
    struct Done {
      TaskRuntime* runtime;
      ~Done() {
        if (runtime->outstanding_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
          std::lock_guard lock(runtime->idle_mutex_);
          runtime->idle_.notify_all();
        }
      }
    } done{this};
    if (work) work();
  };
}

bool TaskRuntime::wait_idle(Duration limit) {
  std::unique_lock lock(idle_mutex_);
  return idle_.wait_for(lock, limit,
                        [this] { return outstanding_.load(std::memory_order_acquire) == 0; });
}

TaskRuntime::Duration TaskRuntime::adjusted(Duration delay) {
  std::lock_guard lock(hook_mutex_);
  return delay_hook_ ? delay_hook_(delay) : delay;
}

void TaskRuntime::after(Duration delay, std::function<void()> work) {
  auto timer = std::make_shared<asio::steady_timer>(pool_.get_executor(), adjusted(delay));
  timer->async_wait([timer, work = counted(std::move(work))](const std::error_code&) { work(); });
}

void TaskRuntime::background_after(Duration delay, std::function<void()> work) {
  auto timer = std::make_shared<asio::steady_timer>(pool_.get_executor(), adjusted(delay));
  std::lock_guard lock(background_mutex_);
  if (joining_) return;
  std::erase_if(background_,
                [](const std::weak_ptr<asio::steady_timer>& held) { return held.expired(); });
  background_.push_back(timer);
  // The timer is only ever cancelled under this lock, after its wait has begun. A wait called
  // off ends its count all the same.
  timer->async_wait(
      [timer, work = std::move(work), done = counted(nullptr)](const std::error_code& error) {
        if (!error) work();
        done();
      });
}

asio::any_io_executor TaskRuntime::executor() {
  return pool_.get_executor();
}

void TaskRuntime::join() {
  {
    std::lock_guard lock(background_mutex_);
    joining_ = true;
    for (const auto& held : background_) {
      if (auto timer = held.lock()) timer->cancel();
    }
    background_.clear();
  }
  pool_.join();
}

void TaskRuntime::set_delay_hook(std::function<Duration(Duration)> hook) {
  std::lock_guard lock(hook_mutex_);
  delay_hook_ = std::move(hook);
}

}  // namespace skrivo

#include "runtime/task_runtime.hpp"

#include <asio/post.hpp>

namespace skrivo {

TaskRuntime::TaskRuntime(std::size_t threads) : pool_(threads) {}

TaskRuntime::~TaskRuntime() { join(); }

void TaskRuntime::post(std::function<void()> work) { asio::post(pool_, std::move(work)); }

asio::any_io_executor TaskRuntime::executor() { return pool_.get_executor(); }

void TaskRuntime::join() { pool_.join(); }

}  // namespace skrivo

#include "util/result_within.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>

namespace skrivo {
namespace {

using namespace std::chrono_literals;

TEST(ResultWithin, GivesAQuickResultAndNothingForAThrowingWork) {
  EXPECT_EQ(result_within<std::string>(5s, [] { return std::string("ready"); }), "ready");
  EXPECT_EQ(result_within<std::string>(5s, []() -> std::string { throw std::runtime_error("no"); }),
            std::nullopt);
}

TEST(ResultWithin, StopsWaitingAtTheLimitAndLeavesTheWorkToFinishAlone) {
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::atomic<bool>>(false);
  std::shared_future<void> released = release->get_future().share();
  EXPECT_EQ(result_within<std::string>(50ms,
                                       [released, finished] {
                                         released.wait();
                                         finished->store(true);
                                         return std::string("late");
                                       }),
            std::nullopt);
  EXPECT_FALSE(finished->load());
  release->set_value();
  while (!finished->load()) std::this_thread::sleep_for(1ms);
}

TEST(StartedWork, RunsWhileTheCallerWorksAndGivesItsResultOnce) {
  std::promise<void> caller_done;
  std::shared_future<void> done = caller_done.get_future().share();
  StartedWork<std::string> work([done] {
    done.wait();  // finishes only after the caller's own work: the two overlap
    return std::string("notebooks");
  });
  caller_done.set_value();
  EXPECT_EQ(work.take_within(5s), "notebooks");
  EXPECT_EQ(work.take_within(5s), std::nullopt);
}

}  // namespace
}  // namespace skrivo

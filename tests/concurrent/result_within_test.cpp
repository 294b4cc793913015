#include "util/result_within.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

namespace skrivo {
namespace {

using namespace std::chrono_literals;

TEST(ResultWithin, GivesAQuickResultAndNothingForAThrowingWork) {
  EXPECT_EQ(result_within<std::string>(5s, [] { return std::string("ready"); }), "ready");
  // The work's thread lets go of the work as its last step, and is waited for: a process that
  // ends while that thread is still ending does not always survive under Wine.
  auto thrown_away = std::make_shared<std::promise<void>>();
  std::future<void> work_gone = thrown_away->get_future();
  {
    std::shared_ptr<void> tell(nullptr, [thrown_away](void*) { thrown_away->set_value(); });
    EXPECT_EQ(result_within<std::string>(5s,
                                         [tell]() -> std::string {
                                           (void)tell;
                                           throw std::runtime_error("no");
                                         }),
              std::nullopt);
  }
  work_gone.wait();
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

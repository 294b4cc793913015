#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "auth/cancel_signal.hpp"

namespace skrivo::auth {
namespace {

TEST(CancelSignal, IsRememberedUntilTheNextWaitAndWakesAWaiterOnce) {
  CancelSignal early;
  early.signal();
  int woken = 0;
  early.on_signal([&] { ++woken; });
  EXPECT_EQ(woken, 1);

  CancelSignal late;
  late.on_signal([&] { ++woken; });
  EXPECT_EQ(woken, 1);
  late.signal();
  late.signal();
  EXPECT_EQ(woken, 2);
  EXPECT_TRUE(late.signalled());

  CancelSignal abandoned;
  abandoned.on_signal([&] { ++woken; });
  abandoned.stop_waiting();
  abandoned.signal();
  EXPECT_EQ(woken, 2);
}

TEST(CancelSignal, WakesTheWaiterExactlyOnceWhenSignalAndWaitRace) {
  for (int round = 0; round < 200; ++round) {
    auto signal = std::make_shared<CancelSignal>();
    std::atomic<int> woken{0};
    std::thread signaller([signal] { signal->signal(); });
    signal->on_signal([&woken] { woken.fetch_add(1); });
    signaller.join();
    ASSERT_EQ(woken.load(), 1) << "round " << round;
  }
}

}  // namespace
}  // namespace skrivo::auth

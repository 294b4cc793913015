// Applications missing from the accessibility bus are skipped for a while, then asked again.
#include "capture/absent_apps.hpp"

#include <gtest/gtest.h>

namespace skrivo {
namespace {

using namespace std::chrono_literals;

TEST(AbsentApps, AMissingApplicationIsSkippedUntilTheMemoryRunsOut) {
  const AbsentApps::Clock::time_point t0{};
  AbsentApps apps(10s);
  apps.note_absent(42, t0);
  struct Case {
    int pid;
    AbsentApps::Clock::duration after;
    bool absent;
  };
  for (const Case& c :
       {Case{42, 0s, true}, Case{42, 9s, true}, Case{42, 10s, false}, Case{43, 1s, false}}) {
    SCOPED_TRACE(testing::Message() << c.pid << " after " << c.after.count());
    EXPECT_EQ(apps.absent(c.pid, t0 + c.after), c.absent);
  }
}

TEST(AbsentApps, AnApplicationFoundOnTheBusIsAskedAgainAtOnce) {
  const AbsentApps::Clock::time_point t0{};
  AbsentApps apps(10s);
  apps.note_absent(42, t0);
  apps.note_present(42);
  EXPECT_FALSE(apps.absent(42, t0 + 1s));
  // Noted again later, the memory starts over.
  apps.note_absent(42, t0 + 20s);
  EXPECT_TRUE(apps.absent(42, t0 + 25s));
}

}  // namespace
}  // namespace skrivo

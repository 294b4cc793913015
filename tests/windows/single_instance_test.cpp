// A second start hands over to the running copy, which is told to show its settings, and ends
// with exit code 0.
#include "single_instance.hpp"

#include <gtest/gtest.h>

#include "child_process.hpp"

namespace skrivo::windows_platform {
namespace {

TEST(SingleInstance, ASecondStartHandsOverAndExitsZero) {
  const std::wstring name = L"skrivo-test-instance-" + std::to_wstring(GetCurrentProcessId());
  int shown = 0;
  std::unique_ptr<SingleInstance> running;
  auto first = SingleInstance::claim([&] { ++shown; }, running, name);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, SingleInstance::Outcome::first);

  windows_testing::ChildProcess second(L"start " + name);
  ASSERT_TRUE(second.started());
  ASSERT_TRUE(windows_testing::ChildProcess::wait_for(second.handle(), [&] { return shown > 0; }));
  DWORD code = 1;
  GetExitCodeProcess(second.handle(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(shown, 1);

  // With the running copy gone, the next start is the first again.
  running.reset();
  windows_testing::ChildProcess third(L"start " + name);
  EXPECT_EQ(third.wait(), std::optional<DWORD>(3));
}

}  // namespace
}  // namespace skrivo::windows_platform

// Every X11 capture test runs against a private Xvfb started before the first test.
#include <gtest/gtest.h>

#include "xvfb.hpp"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new skrivo::testing::XvfbEnvironment);
  return RUN_ALL_TESTS();
}

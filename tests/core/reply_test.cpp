#include <gtest/gtest.h>

#include "commands/reply.hpp"

namespace skrivo {
namespace {

TEST(Reply, SendsExactlyOneAnswerEvenWhenDroppedUnanswered) {
  std::vector<CommandOutcome> answers;
  {
    Reply reply([&](CommandOutcome outcome) { answers.push_back(std::move(outcome)); });
    Reply copy = reply;
    copy.ok(42);
    reply.fail("late");
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].value(), 42);

  answers.clear();
  {
    Reply forgotten([&](CommandOutcome outcome) { answers.push_back(std::move(outcome)); });
  }
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error(), "error");
}

}  // namespace
}  // namespace skrivo

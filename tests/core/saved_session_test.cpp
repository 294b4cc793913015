#include <gtest/gtest.h>

#include "account/user.hpp"

namespace skrivo {
namespace {

TEST(SavedSession, WritesCompactJsonInKeyOrderAndReadsItBack) {
  SavedSession saved{"r-token", User{"u1", "ana@example.com", "Ana \"A\""}};
  const std::string text = format_saved_session(saved);
  EXPECT_EQ(
      text,
      R"({"refreshToken":"r-token","user":{"id":"u1","email":"ana@example.com","displayName":"Ana \"A\""}})");
  EXPECT_EQ(parse_saved_session(text), saved);
}

TEST(SavedSession, RejectsIncompleteOrForeignText) {
  const char* cases[] = {
      "",
      "not json",
      "[]",
      R"({"user":{"id":"u","email":"e","displayName":"d"}})",
      R"({"refreshToken":1,"user":{"id":"u","email":"e","displayName":"d"}})",
      R"({"refreshToken":"r","user":{"id":"u","email":"e"}})",
      R"({"refreshToken":"r","user":null})",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_saved_session(text)) << text;
  EXPECT_TRUE(parse_saved_session(
      R"({"refreshToken":"r","extra":1,"user":{"id":"u","email":"e","displayName":"d","x":2}})"));
}

}  // namespace
}  // namespace skrivo

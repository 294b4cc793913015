#include <gtest/gtest.h>

#include "settings/recent_words.hpp"

namespace skrivo {
namespace {

RecentWord word(std::string id, std::string headword, std::string notebook = "N1",
                std::string user = "A") {
  return RecentWord{std::move(id), std::move(headword), std::move(notebook), std::move(user), 1};
}

std::vector<std::string> ids(const std::vector<RecentWord>& list) {
  std::vector<std::string> out;
  for (const auto& entry : list) out.push_back(entry.id);
  return out;
}

TEST(RecentWords, NewestFirstAndCutToFive) {
  std::vector<RecentWord> list;
  for (int i = 1; i <= 6; ++i)
    list = with_recent_word(list, word("w" + std::to_string(i), "h" + std::to_string(i)));
  EXPECT_EQ(ids(list), (std::vector<std::string>{"w6", "w5", "w4", "w3", "w2"}));
}

TEST(RecentWords, TheNewEntryReplacesItsTwins) {
  std::vector<RecentWord> list = {word("w1", "run"), word("w2", "run", "N2"), word("w3", "Run"),
                                  word("w4", "run", "N1", "B")};
  // Same user, notebook and headword leaves; so does the same id; comparisons are exact.
  EXPECT_EQ(ids(with_recent_word(list, word("w9", "run"))),
            (std::vector<std::string>{"w9", "w2", "w3", "w4"}));
  EXPECT_EQ(ids(with_recent_word(list, word("w3", "other"))),
            (std::vector<std::string>{"w3", "w1", "w2", "w4"}));
}

TEST(RecentWords, AListReadFromTheFileIsCutAgainOnTheNextWord) {
  std::vector<RecentWord> list;
  for (int i = 1; i <= 8; ++i)
    list.push_back(word("old" + std::to_string(i), "h" + std::to_string(i)));
  EXPECT_EQ(with_recent_word(list, word("new", "x")).size(), kRecentLimit);
}

TEST(RecentWords, TwoAccountsShareTheFiveEntries) {
  std::vector<RecentWord> list;
  for (int i = 1; i <= 3; ++i)
    list =
        with_recent_word(list, word("a" + std::to_string(i), "ha" + std::to_string(i), "N1", "A"));
  for (int i = 1; i <= 3; ++i)
    list =
        with_recent_word(list, word("b" + std::to_string(i), "hb" + std::to_string(i), "N1", "B"));
  EXPECT_EQ(ids(recent_words_of(list, "B")), (std::vector<std::string>{"b3", "b2", "b1"}));
  EXPECT_EQ(ids(recent_words_of(list, "A")), (std::vector<std::string>{"a3", "a2"}));
  EXPECT_EQ(ids(without_user(list, "B")), (std::vector<std::string>{"a3", "a2"}));
  EXPECT_TRUE(recent_words_of(list, "C").empty());
}

TEST(RecentWords, ClockBeforeTheEpochIsStoredAsZero) {
  EXPECT_EQ(stored_time(-5), 0u);
  EXPECT_EQ(stored_time(1733000000000), 1733000000000u);
}

}  // namespace
}  // namespace skrivo

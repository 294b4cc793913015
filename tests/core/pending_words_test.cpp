#include <gtest/gtest.h>

#include "settings/pending_words.hpp"
#include "settings/settings_codec.hpp"

namespace skrivo {
namespace {

constexpr const char* kNotebook = "01HZX3V4Q8K2M5N7P9R1S3T5V7";
constexpr const char* kKey = "6e2a9f7c-0d1b-4c3e-9a5f-7b8c9d0e1f2a";

PendingWord pending(std::string headword, std::string user = "u1", std::string key = kKey) {
  return PendingWord{
      std::move(key), kNotebook, std::move(user), 1733000000000,
      nlohmann::ordered_json{{"headword", std::move(headword)}, {"source", "manual"}}};
}

TEST(PendingFile, WrittenAfterTheOtherMembersOnlyWhileNotEmptyAndReadBackInOrder) {
  Settings settings;
  settings.device_id = "d";
  const std::string without = format_settings(settings);
  EXPECT_EQ(without.find("pending"), std::string::npos);

  PendingWord word = pending("na\xC3\xAFve");
  // The record goes back to the service as the page made it, members in its order.
  word.word = nlohmann::ordered_json::parse(
      R"({"source":"ai","headword":"na\u00efve","meanings":[{"z":1,"a":2}]})");
  settings.pending = {word};
  const std::string with = format_settings(settings);
  EXPECT_EQ(with.substr(0, without.size() - 2), without.substr(0, without.size() - 2));
  EXPECT_NE(with.find("  \"recent\": [],\n  \"pending\": [\n    {\n      \"key\": "),
            std::string::npos)
      << with;

  auto content = parse_settings(with);
  ASSERT_TRUE(content);
  Settings read = settings_from_file(std::move(*content), Settings{});
  EXPECT_EQ(read, settings);
  EXPECT_EQ(read.pending[0].word.dump(),
            R"({"source":"ai","headword":"naïve","meanings":[{"z":1,"a":2}]})");
}

TEST(PendingFile, AWrongPendingMemberDamagesTheFile) {
  const auto file = [](const std::string& entries) {
    return R"({"shortcut":"Alt+K","pending":[)" + entries + "]}";
  };
  const auto entry = [](const std::string& key, const std::string& notebook,
                        const std::string& rest) {
    return R"({"key":)" + key + R"(,"notebookId":)" + notebook + R"(,"userId":"u1",)" + rest + "}";
  };
  const std::string good = entry("\"k-1\"", std::string("\"") + kNotebook + "\"",
                                 R"("addedAt":1,"word":{"headword":"run"})");
  ASSERT_TRUE(parse_settings(file(good)));

  std::string hundred_and_one = good;
  for (int i = 0; i < 100; ++i) hundred_and_one += "," + good;
  const std::string damaged[] = {
      R"({"pending":{}})",
      R"({"pending":null})",
      file("null"),
      file(entry("\"\"", std::string("\"") + kNotebook + "\"",
                 R"("addedAt":1,"word":{"headword":"run"})")),
      file(entry("\"has space\"", std::string("\"") + kNotebook + "\"",
                 R"("addedAt":1,"word":{"headword":"run"})")),
      file(entry("5", std::string("\"") + kNotebook + "\"",
                 R"("addedAt":1,"word":{"headword":"run"})")),
      file(entry("\"k\"", "\"01HZX3V4Q8K2M5N7P9R1S3T5V\"",
                 R"("addedAt":1,"word":{"headword":"run"})")),
      file(entry("\"k\"", "\"01hzx3v4q8k2m5n7p9r1s3t5v7\"",
                 R"("addedAt":1,"word":{"headword":"run"})")),
      file(entry("\"k\"", std::string("\"") + kNotebook + "\"",
                 R"("addedAt":-1,"word":{"headword":"run"})")),
      file(entry("\"k\"", std::string("\"") + kNotebook + "\"", R"("addedAt":1,"word":"run")")),
      file(entry("\"k\"", std::string("\"") + kNotebook + "\"",
                 R"("addedAt":1,"word":{"headword":7})")),
      file(entry("\"k\"", std::string("\"") + kNotebook + "\"", R"("word":{"headword":"run"})")),
      file(entry("\"k\"", std::string("\"") + kNotebook + "\"",
                 R"("addedAt":1,"addedAt":2,"word":{"headword":"run"})")),
      file(hundred_and_one),
  };
  for (const std::string& text : damaged) EXPECT_FALSE(parse_settings(text)) << text.substr(0, 200);
}

TEST(PendingList, KeepsOneOfEachWordUpToTheLimit) {
  std::vector<PendingWord> list;
  EXPECT_EQ(queue_word(list, pending("run", "u1", "k1")), QueueOutcome::queued);
  // Same user, notebook and trimmed headword: already there, whatever the key.
  EXPECT_EQ(queue_word(list, pending(" run\t", "u1", "k2")), QueueOutcome::already_queued);
  EXPECT_EQ(queue_word(list, pending("Run", "u1", "k3")), QueueOutcome::queued);
  EXPECT_EQ(queue_word(list, pending("run", "u2", "k4")), QueueOutcome::queued);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(oldest_of(list, "u2")->key, "k4");
  EXPECT_EQ(oldest_of(list, "u1")->key, "k1");
  EXPECT_FALSE(oldest_of(list, "u3"));
  EXPECT_EQ(pending_count_of(list, "u1"), 2u);

  while (list.size() < kPendingLimit) {
    ASSERT_EQ(queue_word(list, pending("w" + std::to_string(list.size()), "u1",
                                       "k" + std::to_string(list.size()))),
              QueueOutcome::queued);
  }
  EXPECT_EQ(queue_word(list, pending("one more", "u1", "kx")), QueueOutcome::full);
  EXPECT_EQ(queue_word(list, pending("run", "u1", "ky")), QueueOutcome::already_queued);
  EXPECT_TRUE(remove_pending(list, "k1"));
  EXPECT_FALSE(remove_pending(list, "k1"));
  EXPECT_EQ(oldest_of(list, "u1")->key, "k3");
}

}  // namespace
}  // namespace skrivo

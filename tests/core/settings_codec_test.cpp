#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "settings/settings_codec.hpp"

namespace skrivo {
namespace {

std::string read_data(const std::string& name) {
  std::ifstream in(std::string(SKRIVO_TEST_DATA) + "/" + name, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

constexpr const char* kDeviceId = "6e2a9f7c-0d1b-4c3e-9a5f-7b8c9d0e1f2a";
constexpr const char* kNotebook = "01HZX3V4Q8K2M5N7P9R1S3T5V7";

Settings tricky_settings() {
  Settings settings;
  settings.device_id = kDeviceId;
  settings.shortcut = "Alt+\"Q\"\\";
  settings.start_on_login = false;
  settings.notebook_id = kNotebook;
  settings.recent = {
      {"01HZX3V4Q8K2M5N7P9R1S3T5W8", "na\xC3\xAFve \"quote\" back\\slash /slash", kNotebook,
       "user-1", 1733000000000},
      {"01HZX3V4Q8K2M5N7P9R1S3T5W9",
       "tab\there\nline\b\f\r\x01\x1f\x7f \xD8\xAF\xD9\x88\xD8\xB3\xD8\xAA \xF0\x9F\x98\x80",
       kNotebook, "user-2", 0},
  };
  return settings;
}

TEST(SettingsFile, DefaultsMatchTheHandWrittenFileByteForByte) {
  Settings settings;
  settings.device_id = kDeviceId;
  EXPECT_EQ(format_settings(settings), read_data("settings_defaults.json"));
}

TEST(SettingsFile, EscapesAndNonAsciiMatchTheHandWrittenFileByteForByte) {
  EXPECT_EQ(format_settings(tricky_settings()), read_data("settings_tricky.json"));
}

TEST(SettingsFile, ReadsBackWhatItWrites) {
  auto content = parse_settings(format_settings(tricky_settings()));
  ASSERT_TRUE(content);
  EXPECT_EQ(settings_from_file(std::move(*content), Settings{}), tricky_settings());
}

// Off, the file is what versions without the setting wrote, and read it back as off.
TEST(SettingsFile, ReadingInBrowsersIsWrittenLastAndOnlyWhileOn) {
  Settings settings = tricky_settings();
  settings.read_in_browsers = true;
  const std::string text = format_settings(settings);
  EXPECT_TRUE(text.ends_with("],\n  \"readInBrowsers\": true\n}")) << text;
  auto content = parse_settings(text);
  ASSERT_TRUE(content);
  EXPECT_EQ(settings_from_file(std::move(*content), Settings{}), settings);

  settings.read_in_browsers = false;
  EXPECT_EQ(format_settings(settings), read_data("settings_tricky.json"));
}

TEST(SettingsFile, MissingMembersComeFromTheDefaultsAndUnknownOnesAreSkipped) {
  Settings defaults;
  defaults.device_id = "fresh";
  auto content = parse_settings(
      " \n{\"shortcut\": \"Alt+K\", \"other\": {\"x\": [1, {\"a\": 1, \"a\": 2}]}, \"more\": "
      "null}\r\n");
  ASSERT_TRUE(content);
  Settings settings = settings_from_file(std::move(*content), defaults);
  EXPECT_EQ(settings.shortcut, "Alt+K");
  EXPECT_EQ(settings.device_id, "fresh");
  EXPECT_TRUE(settings.start_on_login);
  EXPECT_FALSE(settings.notebook_id);
  EXPECT_TRUE(settings.recent.empty());
}

TEST(SettingsFile, KeepsAnUnregistrableShortcutAndALongListAsTheyAre) {
  std::string recent;
  for (int i = 0; i < 7; ++i) {
    recent += std::string(i ? "," : "") + R"({"id":"w)" + std::to_string(i) +
              R"(","headword":"h","notebookId":"n","userId":"u","addedAt":1,"extra":true})";
  }
  auto content = parse_settings(R"({"shortcut":"???","recent":[)" + recent + "]}");
  ASSERT_TRUE(content);
  Settings settings = settings_from_file(std::move(*content), Settings{});
  EXPECT_EQ(settings.shortcut, "???");
  EXPECT_EQ(settings.recent.size(), 7u);
}

TEST(SettingsFile, DamagedFilesAreRecognised) {
  const std::string entry_start =
      R"({"recent":[{"id":"w","headword":"h","notebookId":"n","userId":"u",)";
  const std::string damaged[] = {
      "",
      "   \n\t ",
      "[]",
      "null",
      "\xEF\xBB\xBF{}",  // a byte-order mark is not white space
      "{} x",
      "{}{}",
      R"({"shortcut":"a","shortcut":"b"})",
      R"({"deviceId":1})",
      R"({"shortcut":null})",
      R"({"startOnLogin":"true"})",
      R"({"notebookId":5})",
      R"({"readInBrowsers":1})",
      R"({"recent":{}})",
      R"({"recent":[null]})",
      R"({"recent":[{"id":"w","headword":"h","notebookId":"n","userId":"u"}]})",
      entry_start + R"("addedAt":1.5}]})",
      entry_start + R"("addedAt":-1}]})",
      entry_start + R"("addedAt":"1"}]})",
      entry_start + R"("addedAt":1e3}]})",
      entry_start + R"("addedAt":18446744073709551616}]})",
      entry_start + R"("addedAt":1,"id":"again"}]})",
      R"({"shortcut":"a")",
      "{\"shortcut\":\"a\" // comment\n}",
  };
  for (const std::string& text : damaged) EXPECT_FALSE(parse_settings(text)) << text;
}

TEST(SettingsFile, DeepNestingInAnUnknownMemberDoesNotCrash) {
  const std::size_t depth = 100000;
  std::string text = R"({"other":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  EXPECT_TRUE(parse_settings(text));
  EXPECT_FALSE(parse_settings(R"({"other":)" + std::string(depth, '[')));
}

}  // namespace
}  // namespace skrivo

#pragma once
// The settings file's text: its exact layout and the rules for reading it back.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings.hpp"

namespace skrivo {

// One recent entry with its five members in order, as the file and the `recent` answer hold it.
nlohmann::ordered_json recent_word_to_json(const RecentWord& word);

// One pending word with its members in order, as the file holds it.
nlohmann::ordered_json pending_word_to_json(const PendingWord& word);

// Lays the record out: two-space indentation, members in field order, no final line break.
std::string format_settings(const Settings& settings);

// What a readable file holds. Members it lacks are left empty, so the caller fills them from
// fresh defaults.
struct SettingsFileContent {
  std::optional<std::string> device_id;
  std::optional<std::string> shortcut;
  std::optional<bool> start_on_login;
  std::optional<std::optional<std::string>> notebook_id;
  std::optional<std::vector<RecentWord>> recent;
  std::optional<std::vector<PendingWord>> pending;
  std::optional<bool> read_in_browsers;
};

// Parses well-formed UTF-8 text; nothing when the file is damaged (not one JSON object, a key
// given twice, a member of the wrong type, an incomplete recent entry, trailing text, a
// malformed pending word or more of them than the limit).
std::optional<SettingsFileContent> parse_settings(std::string_view text);

// The record a parsed file stands for, with missing members taken from `defaults`.
Settings settings_from_file(SettingsFileContent content, Settings defaults);

}  // namespace skrivo

#include "settings/settings_codec.hpp"

#include "settings/pending_words.hpp"

#include <nlohmann/json.hpp>
#include <set>
#include <vector>

namespace skrivo {
namespace {

using ordered_json = nlohmann::ordered_json;
// Read in order too: a pending word record goes to the service as the page made it.
using json = nlohmann::ordered_json;

// Finds keys given twice in the objects whose keys matter: the top level and each recent or
// pending entry. Members with unknown keys are skipped whatever they hold, so their insides are not
// checked.
class DuplicateKeyWatch {
 public:
  bool on_event(int depth, json::parse_event_t event, const json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
        frames_.push_back(Frame{true, watched_object(depth), {}});
        break;
      case json::parse_event_t::array_start:
        frames_.push_back(Frame{false, false, {}});
        break;
      case json::parse_event_t::object_end:
      case json::parse_event_t::array_end:
        if (!frames_.empty()) frames_.pop_back();
        break;
      case json::parse_event_t::key: {
        const std::string& key = parsed.get_ref<const std::string&>();
        if (depth == 1) top_key_ = key;
        if (!frames_.empty() && frames_.back().watched && !frames_.back().keys.insert(key).second) {
          duplicate_ = true;
        }
        break;
      }
      case json::parse_event_t::value:
        break;
    }
    return true;
  }
  bool found_duplicate() const { return duplicate_; }

 private:
  struct Frame {
    bool is_object;
    bool watched;
    std::set<std::string> keys;
  };
  // Depth counts the containers around the object being opened.
  bool watched_object(int depth) const {
    if (depth == 0) return true;
    return depth == 2 && frames_.size() == 2 && !frames_[1].is_object &&
           (top_key_ == "recent" || top_key_ == "pending");
  }
  std::vector<Frame> frames_;
  std::string top_key_;
  bool duplicate_ = false;
};

std::optional<RecentWord> recent_word_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  const auto text = [&](const char* key) -> const std::string* {
    auto it = value.find(key);
    return it != value.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
  };
  const std::string* id = text("id");
  const std::string* headword = text("headword");
  const std::string* notebook_id = text("notebookId");
  const std::string* user_id = text("userId");
  auto added_at = value.find("addedAt");
  // Only a non-negative whole number in range qualifies; a fraction, a sign or a string do not.
  if (!id || !headword || !notebook_id || !user_id || added_at == value.end() ||
      !added_at->is_number_unsigned()) {
    return std::nullopt;
  }
  return RecentWord{*id, *headword, *notebook_id, *user_id, added_at->get<std::uint64_t>()};
}

std::optional<PendingWord> pending_word_from_json(const json& value) {
  if (!value.is_object()) return std::nullopt;
  auto key = value.find("key");
  auto notebook_id = value.find("notebookId");
  auto user_id = value.find("userId");
  auto added_at = value.find("addedAt");
  auto word = value.find("word");
  if (key == value.end() || !key->is_string() || notebook_id == value.end() ||
      !notebook_id->is_string() || user_id == value.end() || !user_id->is_string() ||
      added_at == value.end() || !added_at->is_number_unsigned() || word == value.end()) {
    return std::nullopt;
  }
  PendingWord out{key->get<std::string>(), notebook_id->get<std::string>(),
                  user_id->get<std::string>(), added_at->get<std::uint64_t>(), *word};
  if (!is_well_formed(out)) return std::nullopt;
  return out;
}

bool is_json_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

ordered_json recent_word_to_json(const RecentWord& word) {
  ordered_json out = ordered_json::object();
  out["id"] = word.id;
  out["headword"] = word.headword;
  out["notebookId"] = word.notebook_id;
  out["userId"] = word.user_id;
  out["addedAt"] = word.added_at;
  return out;
}

ordered_json pending_word_to_json(const PendingWord& word) {
  ordered_json out = ordered_json::object();
  out["key"] = word.key;
  out["notebookId"] = word.notebook_id;
  out["userId"] = word.user_id;
  out["addedAt"] = word.added_at;
  out["word"] = word.word;
  return out;
}

std::string format_settings(const Settings& settings) {
  ordered_json out = ordered_json::object();
  out["deviceId"] = settings.device_id;
  out["shortcut"] = settings.shortcut;
  out["startOnLogin"] = settings.start_on_login;
  out["notebookId"] = settings.notebook_id ? ordered_json(*settings.notebook_id) : ordered_json();
  ordered_json recent = ordered_json::array();
  for (const RecentWord& word : settings.recent) recent.push_back(recent_word_to_json(word));
  out["recent"] = std::move(recent);
  // Absent while empty, so such a file is exactly what versions without the queue wrote.
  if (!settings.pending.empty()) {
    ordered_json pending = ordered_json::array();
    for (const PendingWord& word : settings.pending) pending.push_back(pending_word_to_json(word));
    out["pending"] = std::move(pending);
  }
  if (settings.read_in_browsers) out["readInBrowsers"] = true;
  return out.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

std::optional<SettingsFileContent> parse_settings(std::string_view text) {
  // The reader skips only JSON's own white space; a byte-order mark is not white space.
  std::size_t start = 0;
  while (start < text.size() && is_json_space(text[start])) ++start;
  if (start == text.size() || text[start] != '{') return std::nullopt;

  DuplicateKeyWatch watch;
  json root = json::parse(
      text.substr(start),
      [&watch](int depth, json::parse_event_t event, json& parsed) {
        return watch.on_event(depth, event, parsed);
      },
      /*allow_exceptions=*/false);
  if (root.is_discarded() || !root.is_object() || watch.found_duplicate()) return std::nullopt;

  SettingsFileContent content;
  for (const auto& [key, value] : root.items()) {
    if (key == "deviceId") {
      if (!value.is_string()) return std::nullopt;
      content.device_id = value.get<std::string>();
    } else if (key == "shortcut") {
      if (!value.is_string()) return std::nullopt;
      content.shortcut = value.get<std::string>();
    } else if (key == "startOnLogin") {
      if (!value.is_boolean()) return std::nullopt;
      content.start_on_login = value.get<bool>();
    } else if (key == "notebookId") {
      if (value.is_null()) {
        content.notebook_id = std::optional<std::string>();
      } else if (value.is_string()) {
        content.notebook_id = std::optional<std::string>(value.get<std::string>());
      } else {
        return std::nullopt;
      }
    } else if (key == "recent") {
      if (!value.is_array()) return std::nullopt;
      std::vector<RecentWord> words;
      words.reserve(value.size());
      for (const json& entry : value) {
        auto word = recent_word_from_json(entry);
        if (!word) return std::nullopt;
        words.push_back(std::move(*word));
      }
      content.recent = std::move(words);
    } else if (key == "pending") {
      if (!value.is_array() || value.size() > kPendingLimit) return std::nullopt;
      std::vector<PendingWord> words;
      words.reserve(value.size());
      for (const json& entry : value) {
        auto word = pending_word_from_json(entry);
        if (!word) return std::nullopt;
        words.push_back(std::move(*word));
      }
      content.pending = std::move(words);
    } else if (key == "readInBrowsers") {
      if (!value.is_boolean()) return std::nullopt;
      content.read_in_browsers = value.get<bool>();
    }
  }
  return content;
}

Settings settings_from_file(SettingsFileContent content, Settings defaults) {
  Settings out = std::move(defaults);
  if (content.device_id) out.device_id = std::move(*content.device_id);
  if (content.shortcut) out.shortcut = std::move(*content.shortcut);
  if (content.start_on_login) out.start_on_login = *content.start_on_login;
  if (content.notebook_id) out.notebook_id = std::move(*content.notebook_id);
  if (content.recent) out.recent = std::move(*content.recent);
  if (content.pending) out.pending = std::move(*content.pending);
  if (content.read_in_browsers) out.read_in_browsers = *content.read_in_browsers;
  return out;
}

}  // namespace skrivo

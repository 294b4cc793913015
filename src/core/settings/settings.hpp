#pragma once
// What the program remembers between runs, apart from the session.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace skrivo {

inline constexpr const char* kDefaultShortcut = "CommandOrControl+Shift+L";

struct RecentWord {
  std::string id;
  std::string headword;
  std::string notebook_id;
  std::string user_id;
  std::uint64_t added_at = 0;
  friend bool operator==(const RecentWord&, const RecentWord&) = default;
};

// A word whose add could not reach the service, kept until it can be sent. The key goes with
// every try, so a try whose answer was lost and the next one add the word once.
struct PendingWord {
  std::string key;  // the Idempotency-Key
  std::string notebook_id;
  std::string user_id;
  std::uint64_t added_at = 0;
  nlohmann::ordered_json word;  // the page's word record, sent as it came
  friend bool operator==(const PendingWord&, const PendingWord&) = default;
};

struct Settings {
  std::string device_id;
  std::string shortcut = kDefaultShortcut;
  bool start_on_login = true;
  std::optional<std::string> notebook_id;
  std::vector<RecentWord> recent;
  // Written after the other members and only while not empty.
  std::vector<PendingWord> pending;
  // Whether web browsers are asked to show their pages' text to the reader. Written last and
  // only while on.
  bool read_in_browsers = false;
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace skrivo

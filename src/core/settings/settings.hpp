#pragma once
// What the program remembers between runs, apart from the session.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct Settings {
  std::string device_id;
  std::string shortcut = kDefaultShortcut;
  bool start_on_login = true;
  std::optional<std::string> notebook_id;
  std::vector<RecentWord> recent;
  friend bool operator==(const Settings&, const Settings&) = default;
};

}  // namespace skrivo

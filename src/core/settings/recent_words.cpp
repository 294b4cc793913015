#include "settings/recent_words.hpp"

namespace skrivo {

std::vector<RecentWord> with_recent_word(const std::vector<RecentWord>& list,
                                         const RecentWord& word) {
  std::vector<RecentWord> out;
  out.reserve(kRecentLimit);
  out.push_back(word);
  for (const RecentWord& entry : list) {
    if (out.size() == kRecentLimit) break;
    const bool same_id = entry.id == word.id;
    const bool same_word = entry.user_id == word.user_id && entry.notebook_id == word.notebook_id &&
                           entry.headword == word.headword;
    if (!same_id && !same_word) out.push_back(entry);
  }
  return out;
}

std::vector<RecentWord> recent_words_of(const std::vector<RecentWord>& list,
                                        std::string_view user_id) {
  std::vector<RecentWord> out;
  for (const RecentWord& entry : list) {
    if (entry.user_id == user_id) out.push_back(entry);
  }
  return out;
}

std::vector<RecentWord> without_user(const std::vector<RecentWord>& list,
                                     std::string_view user_id) {
  std::vector<RecentWord> out;
  for (const RecentWord& entry : list) {
    if (entry.user_id != user_id) out.push_back(entry);
  }
  return out;
}

std::uint64_t stored_time(std::int64_t unix_time_ms) {
  return unix_time_ms < 0 ? 0 : static_cast<std::uint64_t>(unix_time_ms);
}

}  // namespace skrivo

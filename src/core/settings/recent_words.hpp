#pragma once
// The list of words added from this computer: at most five for all accounts, newest first.

#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

namespace skrivo {

inline constexpr std::size_t kRecentLimit = 5;

// The list after adding `word`: it goes first, entries with its id or with its user, notebook
// and headword leave, and the list is cut to the limit. Comparisons are exact.
std::vector<RecentWord> with_recent_word(const std::vector<RecentWord>& list,
                                         const RecentWord& word);

// The entries of one account, in stored order.
std::vector<RecentWord> recent_words_of(const std::vector<RecentWord>& list,
                                        std::string_view user_id);

// The list without the entries of one account (sign-out).
std::vector<RecentWord> without_user(const std::vector<RecentWord>& list, std::string_view user_id);

// Milliseconds since the epoch as stored: 0 for a clock set before 1970.
std::uint64_t stored_time(std::int64_t unix_time_ms);

}  // namespace skrivo

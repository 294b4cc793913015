#pragma once
// The words waiting to be sent: at most 100, oldest first, one per user, notebook and headword.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.hpp"

namespace skrivo {

inline constexpr std::size_t kPendingLimit = 100;

// The headword of a pending word as the lists show it: trimmed, empty when there is none.
std::string pending_headword(const PendingWord& word);

// True when `word` is one the file may hold: a key the service takes (1 to 255 visible ASCII
// characters), a notebook id of 26 characters, a word record with a string headword.
bool is_well_formed(const PendingWord& word);

enum class QueueOutcome { queued, already_queued, full };

// Appends `word` unless the same user's word with its notebook and headword already waits, or
// the list is full.
QueueOutcome queue_word(std::vector<PendingWord>& list, const PendingWord& word);

// The oldest word of one account, if one waits.
std::optional<PendingWord> oldest_of(const std::vector<PendingWord>& list,
                                     std::string_view user_id);

// How many words of one account wait.
std::size_t pending_count_of(const std::vector<PendingWord>& list, std::string_view user_id);

// Removes the word with this key; false when it was no longer there.
bool remove_pending(std::vector<PendingWord>& list, std::string_view key);

}  // namespace skrivo

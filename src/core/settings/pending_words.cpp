#include "settings/pending_words.hpp"

#include <algorithm>

#include "util/identifiers.hpp"
#include "util/utf8.hpp"

namespace skrivo {
namespace {

constexpr std::size_t kLongestKey = 255;

bool is_key(std::string_view key) {
  if (key.empty() || key.size() > kLongestKey) return false;
  return std::all_of(key.begin(), key.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool same_word(const PendingWord& a, const PendingWord& b) {
  return a.user_id == b.user_id && a.notebook_id == b.notebook_id &&
         pending_headword(a) == pending_headword(b);
}

}  // namespace

std::string pending_headword(const PendingWord& word) {
  if (!word.word.is_object()) return {};
  auto headword = word.word.find("headword");
  if (headword == word.word.end() || !headword->is_string()) return {};
  return utf8::trim_white_space(headword->get_ref<const std::string&>());
}

bool is_well_formed(const PendingWord& word) {
  if (!is_key(word.key) || !is_service_id(word.notebook_id) || !word.word.is_object()) return false;
  auto headword = word.word.find("headword");
  return headword != word.word.end() && headword->is_string();
}

QueueOutcome queue_word(std::vector<PendingWord>& list, const PendingWord& word) {
  if (std::any_of(list.begin(), list.end(),
                  [&](const PendingWord& entry) { return same_word(entry, word); })) {
    return QueueOutcome::already_queued;
  }
  if (list.size() >= kPendingLimit) return QueueOutcome::full;
  list.push_back(word);
  return QueueOutcome::queued;
}

std::optional<PendingWord> oldest_of(const std::vector<PendingWord>& list,
                                     std::string_view user_id) {
  for (const PendingWord& entry : list) {
    if (entry.user_id == user_id) return entry;
  }
  return std::nullopt;
}

std::size_t pending_count_of(const std::vector<PendingWord>& list, std::string_view user_id) {
  return static_cast<std::size_t>(
      std::count_if(list.begin(), list.end(),
                    [&](const PendingWord& entry) { return entry.user_id == user_id; }));
}

bool remove_pending(std::vector<PendingWord>& list, std::string_view key) {
  return std::erase_if(list, [&](const PendingWord& entry) { return entry.key == key; }) > 0;
}

}  // namespace skrivo

#pragma once
// The add_word command's arguments, built the way the card's page builds them.

#include <string>

#include "util/json.hpp"

namespace skrivo::testing {

// A headword typed on the card.
inline Json typed_word(const std::string& headword) {
  return {{"headword", headword}, {"source", "manual"}};
}

// `word` goes in as it is, so a test can send a word the command must refuse.
inline std::string add_word_args(const std::string& notebook, const Json& word) {
  return Json{{"notebookId", notebook}, {"word", word}}.dump();
}

}  // namespace skrivo::testing

#pragma once
// Which notebook a word goes to by its script, the same rule the card follows when it adds: the
// chosen notebook when its language is written in the word's script (or the script is unknown),
// else the one notebook of that script, else the chosen one when several are, else none.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace skrivo {

// "latin", "cyrillic", "arabic", …, or "unknown": the first class in a fixed order that any
// character of the text falls in.
std::string_view detect_script(std::string_view text);

// The script a language code ("fa", "en-US") is written in; Latin for the ones not listed.
std::string_view script_of_language(std::string_view code);

// The id of the notebook the word goes to; none when no notebook takes its script.
std::optional<std::string> route_by_script(std::string_view headword,
                                           const std::optional<std::string>& chosen_id,
                                           const std::vector<Json>& notebooks);

}  // namespace skrivo

#pragma once
// Reading the service's notebook list and choosing where new words go.

#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace skrivo {

// The list inside an answer: the answer itself when it is an array, its "items" array when it
// is an object that has one, else empty.
std::vector<Json> notebook_list(const Json& answer);

// The stored id when it names a listed notebook; else the first default notebook's id, else
// the first notebook's id; nothing when the chosen entry has no string id.
std::optional<std::string> choose_notebook(const std::vector<Json>& notebooks,
                                           const std::optional<std::string>& stored_id);

}  // namespace skrivo

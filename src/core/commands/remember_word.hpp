#pragma once
// Puts a newly added word at the head of the recent list, saves it and tells the pages.

#include "settings/settings.hpp"

namespace skrivo {

struct AppState;

// Silent on failure: a settings file that cannot be written sends no event and nothing else.
void remember_word(AppState& app, const RecentWord& word);

}  // namespace skrivo

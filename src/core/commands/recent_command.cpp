// The recent words of the signed-in account, for the panel, after those still waiting to be sent.

#include "app/app_state.hpp"
#include "commands/handlers.hpp"
#include "commands/remember_word.hpp"
#include "settings/pending_words.hpp"
#include "settings/recent_words.hpp"
#include "settings/settings_codec.hpp"

namespace skrivo::handlers {

void recent(CommandContext& context, const Json&, Reply reply) {
  Json out = Json::array();
  // The session is asked before the settings lock is taken, never while it is held.
  if (auto user = context.app.api.current_user()) {
    auto [waiting, words] = context.app.settings.read([&](const Settings& settings) {
      std::vector<PendingWord> mine;
      for (const PendingWord& word : settings.pending) {
        if (word.user_id == user->id) mine.push_back(word);
      }
      return std::make_pair(std::move(mine), recent_words_of(settings.recent, user->id));
    });
    // Words still waiting for the service come first, newest first, with no id to open.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
      Json entry = Json::object();
      entry["id"] = nullptr;
      entry["headword"] = pending_headword(*it);
      entry["notebookId"] = it->notebook_id;
      entry["userId"] = it->user_id;
      entry["addedAt"] = it->added_at;
      entry["pending"] = true;
      out.push_back(std::move(entry));
    }
    for (const RecentWord& word : words) out.push_back(recent_word_to_json(word));
  }
  reply.ok(std::move(out));
}

}  // namespace skrivo::handlers

namespace skrivo {

void remember_word(AppState& app, const RecentWord& word) {
  auto saved = app.settings.update(
      [&](Settings& settings) { settings.recent = with_recent_word(settings.recent, word); });
  if (saved) app.platform.shell.emit("recent:changed");
}

}  // namespace skrivo

// The recent words of the signed-in account, for the panel.

#include "app/app_state.hpp"
#include "commands/handlers.hpp"
#include "commands/remember_word.hpp"
#include "settings/recent_words.hpp"
#include "settings/settings_codec.hpp"

namespace skrivo::handlers {

void recent(CommandContext& context, const Json&, Reply reply) {
  Json out = Json::array();
  // The session is asked before the settings lock is taken, never while it is held.
  if (auto user = context.app.api.current_user()) {
    auto words = context.app.settings.read(
        [&](const Settings& settings) { return recent_words_of(settings.recent, user->id); });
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

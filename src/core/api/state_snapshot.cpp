#include "api/state_snapshot.hpp"

#include "account/user.hpp"
#include "api/notebooks.hpp"
#include "app/build_config.hpp"
#include "capture/capture.hpp"
#include "settings/pending_words.hpp"

namespace skrivo {

Json state_snapshot(AppState& app, const std::optional<Capture>& capture) {
  std::optional<User> user = app.api.current_user();
  std::vector<Json> notebooks;
  if (user) {
    auto answer = app.api.request("GET", "/notebooks", std::nullopt, false);
    if (answer) {
      notebooks = notebook_list(*answer);
      app.notebooks.replace(notebooks);
    } else if (answer.error() == ViewError::signed_out) {
      user.reset();
      app.platform.shell.emit("session:changed");
    } else {
      notebooks = app.notebooks.copy();
    }
  }
  auto [stored_id, shortcut] = app.settings.read([](const Settings& settings) {
    return std::make_pair(settings.notebook_id, settings.shortcut);
  });
  const std::size_t waiting = user ? app.settings.read([&](const Settings& settings) {
    return pending_count_of(settings.pending, user->id);
  })
                                   : 0;
  const std::optional<std::string> chosen = choose_notebook(notebooks, stored_id);

  Json out = Json::object();
  out["connected"] = user.has_value();
  out["user"] = user ? user_to_json(*user) : Json(nullptr);
  out["notebooks"] = Json(notebooks);
  out["notebookId"] = chosen ? Json(*chosen) : Json(nullptr);
  out["capture"] = capture ? capture_to_json(*capture) : Json(nullptr);
  out["shortcut"] = shortcut;
  out["permission"] = permission_name(Permission::not_needed);
  out["version"] = kVersion;
  out["pendingWords"] = waiting;
  return out;
}

}  // namespace skrivo

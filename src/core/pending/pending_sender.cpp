#include "pending/pending_sender.hpp"

#include <algorithm>

#include "api/notebooks.hpp"
#include "api/script_route.hpp"
#include "app/app_state.hpp"
#include "runtime/task_runtime.hpp"
#include "settings/pending_words.hpp"
#include "settings/recent_words.hpp"

namespace skrivo {
namespace {

std::optional<std::string> first_id(const Json& answer) {
  if (!answer.is_array() || answer.empty() || !answer.front().is_object()) return std::nullopt;
  auto id = answer.front().find("id");
  if (id == answer.front().end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

std::chrono::seconds pending_back_off(std::size_t failures) {
  const std::size_t last = std::size(kPendingBackOff) - 1;
  return kPendingBackOff[std::min(failures == 0 ? 0 : failures - 1, last)];
}

void PendingSender::kick() {
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      kicked_while_running_ = true;
      return;
    }
  }
  if (app_.settings.read([](const Settings& settings) { return settings.pending.empty(); })) return;
  {
    std::lock_guard lock(mutex_);
    if (running_) {
      kicked_while_running_ = true;
      return;
    }
    running_ = true;
    timer_armed_ = false;
    ++timer_generation_;  // a waiting timer finds itself outdated
  }
  runtime_.post([this] { run_pass(); });
}

void PendingSender::wait_for_service() {
  std::lock_guard lock(mutex_);
  if (running_ || timer_armed_) return;
  failures_ = std::max<std::size_t>(failures_, 1);
  arm_timer_locked();
}

void PendingSender::arm_timer_locked() {
  timer_armed_ = true;
  const std::uint64_t generation = ++timer_generation_;
  runtime_.background_after(pending_back_off(failures_), [this, generation] {
    {
      std::lock_guard lock(mutex_);
      if (generation != timer_generation_) return;
      timer_armed_ = false;
    }
    kick();
  });
}

void PendingSender::run_pass() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      kicked_while_running_ = false;
    }
    // The session is asked before the settings lock is taken, never while it is held.
    const std::optional<User> user = app_.api.current_user();
    std::optional<PendingWord> next;
    if (user) {
      next = app_.settings.read(
          [&](const Settings& settings) { return oldest_of(settings.pending, user->id); });
    }
    const Outcome outcome = next ? send(*next, *user) : Outcome::signed_out;
    if (outcome == Outcome::done) continue;

    std::lock_guard lock(mutex_);
    if (outcome == Outcome::unreachable) {
      ++failures_;
      running_ = false;
      arm_timer_locked();
      return;
    }
    // Nothing this account can send now: the next successful call (a sign-in) starts again.
    if (kicked_while_running_ && next) continue;
    running_ = false;
    return;
  }
}

PendingSender::Outcome PendingSender::send(const PendingWord& word, const User& user) {
  Json body = Json::object();
  body["items"] = Json::array({word.word});
  auto answer = app_.api.request_with_key("POST", "/notebooks/" + word.notebook_id + "/words", body,
                                          word.key);
  if (!answer) {
    const ServiceFailure failure = answer.error();
    if (failure.unreachable || failure.error == ViewError::ai_unavailable)
      return Outcome::unreachable;
    switch (failure.error) {
      case ViewError::signed_out:
        return Outcome::signed_out;
      case ViewError::no_notebook:
        return move_or_drop(word);
      // "duplicate": the word is in the notebook already; anything else the service will not
      // take however often it is sent.
      default:
        drop(word);
        return Outcome::done;
    }
  }
  {
    std::lock_guard lock(mutex_);
    failures_ = 0;
  }
  const std::optional<std::string> id = first_id(*answer);
  if (!id) {
    drop(word);
    return Outcome::done;
  }
  const RecentWord added{*id, pending_headword(word), word.notebook_id, user.id, word.added_at};
  auto saved = app_.settings.update([&](Settings& settings) {
    remove_pending(settings.pending, word.key);
    settings.recent = with_recent_word(settings.recent, added);
  });
  if (saved) app_.platform.shell.emit("recent:changed");
  return Outcome::done;
}

PendingSender::Outcome PendingSender::move_or_drop(const PendingWord& word) {
  auto answer = app_.api.request("GET", "/notebooks", std::nullopt, false);
  if (!answer) {
    if (answer.error() == ViewError::signed_out) return Outcome::signed_out;
    return Outcome::unreachable;
  }
  const std::vector<Json> notebooks = notebook_list(*answer);
  app_.notebooks.replace(notebooks);
  const auto stored =
      app_.settings.read([](const Settings& settings) { return settings.notebook_id; });
  // Where an add would put the word now: the account's chosen notebook, or the one of its script.
  const std::optional<std::string> target =
      route_by_script(pending_headword(word), choose_notebook(notebooks, stored), notebooks);
  if (!target || *target == word.notebook_id) {
    drop(word);
    return Outcome::done;
  }
  // A new key: the first notebook refused the word, so nothing was added under the old one.
  const std::string key = app_.api.new_key();
  auto saved = app_.settings.update([&](Settings& settings) {
    for (PendingWord& entry : settings.pending) {
      if (entry.key == word.key) {
        entry.notebook_id = *target;
        entry.key = key;
      }
    }
  });
  if (saved) app_.platform.shell.emit("recent:changed");
  return Outcome::done;
}

void PendingSender::drop(const PendingWord& word) {
  auto saved =
      app_.settings.update([&](Settings& settings) { remove_pending(settings.pending, word.key); });
  if (saved) app_.platform.shell.emit("recent:changed");
}

}  // namespace skrivo

// The commands that talk to the service: the snapshot, lookups, adding words, signing out.

#include <memory>

#include "api/failure_codes.hpp"
#include "api/notebooks.hpp"
#include "api/state_snapshot.hpp"
#include "app/app_state.hpp"
#include "commands/handlers.hpp"
#include "commands/remember_word.hpp"
#include "pending/pending_sender.hpp"
#include "runtime/task_runtime.hpp"
#include "settings/pending_words.hpp"
#include "settings/recent_words.hpp"
#include "util/identifiers.hpp"
#include "util/utf8.hpp"

namespace skrivo::handlers {
namespace {

constexpr std::size_t kHeadwordLimit = 60;  // scalar values
constexpr std::size_t kHintLimit = 200;
constexpr std::size_t kMemoLimit = 500;
constexpr int kMaxPolls = 40;
constexpr auto kPollInterval = std::chrono::milliseconds(1200);

void fail_with(const Reply& reply, ViewError error) {
  reply.fail(view_error_name(error));
}

bool is_blank(std::string_view text) {
  for (char32_t cp : utf8::decode(text)) {
    if (!utf8::is_white_space(cp)) return false;
  }
  return true;
}

std::string first_scalars(std::string_view text, std::size_t limit) {
  auto code_points = utf8::decode(text);
  if (code_points.size() <= limit) return std::string(text);
  code_points.resize(limit);
  return utf8::encode(code_points);
}

bool is_unfinished(const Json& answer) {
  if (!answer.is_object()) return false;
  auto status = answer.find("status");
  return status != answer.end() && status->is_string() &&
         (*status == "queued" || *status == "running");
}

// One lookup in flight: each poll is a timer on the pool, so no thread waits between polls.
struct LookupJob : std::enable_shared_from_this<LookupJob> {
  AppState& app;
  TaskRuntime& runtime;
  Reply reply;
  Json answer;
  int polls = 0;

  LookupJob(AppState& a, TaskRuntime& r, Reply rep) : app(a), runtime(r), reply(std::move(rep)) {}

  void continue_with(Json current) {
    answer = std::move(current);
    if (is_unfinished(answer) && polls < kMaxPolls) {
      ++polls;
      runtime.after(kPollInterval, [self = shared_from_this()] { self->poll(); });
      return;
    }
    finish();
  }

  void poll() {
    auto id = answer.find("id");
    if (id == answer.end() || !id->is_string()) return fail_with(reply, ViewError::ai_unavailable);
    auto next = app.api.request("GET", "/ai/jobs/" + id->get<std::string>(), std::nullopt, false);
    if (!next) return fail_with(reply, next.error());
    continue_with(std::move(*next));
  }

  void finish() {
    if (answer.is_object()) {
      auto status = answer.find("status");
      auto cards = answer.find("cards");
      if (status != answer.end() && *status == "done" && cards != answer.end() &&
          cards->is_array() && !cards->empty()) {
        return reply.ok(cards->front());
      }
    }
    fail_with(reply, ViewError::ai_unavailable);
  }
};

// The service could not be reached: the word waits in the settings file, under the key its
// first try carried, and the page is told it is kept.
void keep_for_later(CommandContext& context, const std::string& notebook_id, const Json& word,
                    const std::string& key, Reply reply) {
  AppState& app = context.app;
  const std::optional<User> user = app.api.current_user();
  if (!user) return fail_with(reply, ViewError::offline);
  const PendingWord pending{key, notebook_id, user->id,
                            stored_time(app.platform.system.unix_time_ms()), word};
  QueueOutcome outcome = QueueOutcome::full;
  auto saved = app.settings.update(
      [&](Settings& settings) { outcome = queue_word(settings.pending, pending); });
  if (outcome == QueueOutcome::full) return fail_with(reply, ViewError::offline);
  if (!saved) return reply.fail(saved.error());
  if (outcome == QueueOutcome::queued) app.platform.shell.emit("recent:changed");
  context.pending.wait_for_service();
  Json out = Json::object();
  out["queued"] = true;
  reply.ok(std::move(out));
}

}  // namespace

void state(CommandContext& context, const Json&, Reply reply) {
  reply.ok(state_snapshot(context.app, context.app.capture.copy()));
}

void lookup(CommandContext& context, const Json& args, Reply reply) {
  const std::string notebook_id = args.at("notebookId").get<std::string>();
  const std::string headword = args.at("headword").get<std::string>();
  if (!is_service_id(notebook_id) || is_blank(headword) ||
      utf8::decode(headword).size() > kHeadwordLimit) {
    return reply.fail(failure::error);
  }
  Json body = Json::object();
  body["notebookId"] = notebook_id;
  body["words"] = Json::array({headword});
  if (auto hint = args.find("hint"); hint != args.end() && hint->is_string()) {
    body["hint"] = first_scalars(hint->get<std::string>(), kHintLimit);
  }
  auto first = context.app.api.request("POST", "/ai/cards", body, true);
  if (!first) return fail_with(reply, first.error());
  auto job = std::make_shared<LookupJob>(context.app, context.runtime, std::move(reply));
  job->continue_with(std::move(*first));
}

void add_word(CommandContext& context, const Json& args, Reply reply) {
  const std::string notebook_id = args.at("notebookId").get<std::string>();
  const Json& word = args.at("word");
  auto headword = word.find("headword");
  auto memo = word.find("memo");
  const bool memo_ok =
      memo == word.end() ||
      (memo->is_string() && utf8::decode(memo->get_ref<const std::string&>()).size() <= kMemoLimit);
  if (!is_service_id(notebook_id) || headword == word.end() || !headword->is_string() ||
      is_blank(headword->get_ref<const std::string&>()) || !memo_ok) {
    return reply.fail(failure::error);
  }
  AppState& app = context.app;
  Json body = Json::object();
  body["items"] = Json::array({word});
  const std::string key = app.api.new_key();
  auto answer = app.api.request_with_key("POST", "/notebooks/" + notebook_id + "/words", body, key);
  if (!answer) {
    if (answer.error().unreachable)
      return keep_for_later(context, notebook_id, word, key, std::move(reply));
    return fail_with(reply, answer.error().error);
  }
  if (!answer->is_array() || answer->empty() || !answer->front().is_object())
    return reply.fail(failure::error);
  auto id = answer->front().find("id");
  if (id == answer->front().end() || !id->is_string()) return reply.fail(failure::error);
  const std::string word_id = id->get<std::string>();

  if (auto user = app.api.current_user()) {
    remember_word(
        app, RecentWord{word_id, utf8::trim_white_space(headword->get_ref<const std::string&>()),
                        notebook_id, user->id, stored_time(app.platform.system.unix_time_ms())});
  }
  reply.ok(word_id);
}

void disconnect(CommandContext& context, const Json&, Reply reply) {
  AppState& app = context.app;
  const std::optional<User> user = app.api.current_user();
  if (auto token = app.api.access_token()) app.api.post_logout(*token);
  app.api.forget_session();
  auto saved = app.settings.update([&](Settings& settings) {
    settings.notebook_id.reset();
    if (user) settings.recent = without_user(settings.recent, user->id);
  });
  if (!saved) return reply.fail(saved.error());
  app.notebooks.clear();
  app.platform.shell.emit("session:changed");
  reply.ok();
}

}  // namespace skrivo::handlers

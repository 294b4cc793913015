#include "store.hpp"

#include "crypto.hpp"

#include <sqlite3.h>

#include <stdexcept>

namespace devservice {

namespace {

constexpr const char* schema = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  email TEXT NOT NULL,
  display_name TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS notebooks (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  title TEXT NOT NULL,
  source_lang TEXT NOT NULL,
  target_lang TEXT NOT NULL,
  is_default INTEGER NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS words (
  id TEXT PRIMARY KEY,
  notebook_id TEXT NOT NULL REFERENCES notebooks(id),
  user_id TEXT NOT NULL,
  headword TEXT NOT NULL,
  headword_key TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  UNIQUE (notebook_id, headword_key)
);
CREATE TABLE IF NOT EXISTS auth_codes (
  code TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  redirect_uri TEXT NOT NULL,
  challenge TEXT NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS devices (
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  device_name TEXT NOT NULL,
  app_version TEXT NOT NULL,
  last_seen INTEGER NOT NULL,
  PRIMARY KEY (user_id, device_id)
);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  refresh_token TEXT NOT NULL UNIQUE,
  refresh_expires_at INTEGER NOT NULL,
  revoked INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS access_tokens (
  token TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id),
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS jobs (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  notebook_id TEXT NOT NULL,
  words TEXT NOT NULL,
  hint TEXT,
  polls INTEGER NOT NULL DEFAULT 0,
  polls_needed INTEGER NOT NULL,
  fails INTEGER NOT NULL,
  cards TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS idempotent_answers (
  user_id TEXT NOT NULL,
  endpoint TEXT NOT NULL,
  idempotency_key TEXT NOT NULL,
  request_body TEXT NOT NULL,
  status INTEGER NOT NULL,
  body TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, endpoint, idempotency_key)
);
)sql";

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
    }
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(const std::string& value) {
    check(sqlite3_bind_text(stmt_, ++index_, value.data(), static_cast<int>(value.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(const char* value) { return bind(std::string(value)); }
  Statement& bind(std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, ++index_, value));
    return *this;
  }
  Statement& bind(const std::optional<std::string>& value) {
    if (value) return bind(*value);
    check(sqlite3_bind_null(stmt_, ++index_));
    return *this;
  }

  // True while a row is available.
  bool step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw std::runtime_error(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
  }
  void run() {
    while (step()) {
    }
  }

  std::string text(int column) const {
    const auto* data = sqlite3_column_text(stmt_, column);
    if (data == nullptr) return {};
    return std::string(reinterpret_cast<const char*>(data),
                       static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  std::optional<std::string> optional_text(int column) const {
    if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
    return text(column);
  }
  std::int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  void check(int rc) const {
    if (rc != SQLITE_OK)
      throw std::runtime_error(std::string("SQL bind failed: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int index_ = 0;
};

class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { exec("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void commit() {
    exec("COMMIT");
    done_ = true;
  }

 private:
  void exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string("SQL failed: ") + sqlite3_errmsg(db_));
    }
  }
  sqlite3* db_;
  bool done_ = false;
};

}  // namespace

Store::Store(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("cannot open database " + path + ": " + message);
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA foreign_keys = ON");
    if (path != ":memory:") exec("PRAGMA journal_mode = WAL");
    exec(schema);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

Store::~Store() {
  sqlite3_close(db_);
}

void Store::exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error("SQL failed: " + message);
  }
}

void Store::seed(std::int64_t now_ms) {
  Statement(db_, "INSERT INTO users (id, email, display_name) VALUES (?, ?, ?)")
      .bind(demo_user_id)
      .bind("demo@skrivo.test")
      .bind("Demo Learner")
      .run();
  Statement(db_,
            "INSERT INTO notebooks (id, user_id, title, source_lang, target_lang, is_default, "
            "created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind(demo_english_notebook_id)
      .bind(demo_user_id)
      .bind("English")
      .bind("en")
      .bind("en-US")
      .bind(std::int64_t{1})
      .bind(now_ms)
      .run();
  Statement(db_,
            "INSERT INTO notebooks (id, user_id, title, source_lang, target_lang, is_default, "
            "created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind(demo_persian_notebook_id)
      .bind(demo_user_id)
      .bind("Persian")
      .bind("en")
      .bind("fa-IR")
      .bind(std::int64_t{0})
      .bind(now_ms + 1)
      .run();
}

void Store::seed_if_empty(std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  Statement count(db_, "SELECT COUNT(*) FROM users");
  count.step();
  if (count.integer(0) == 0) seed(now_ms);
  transaction.commit();
}

void Store::wipe_and_seed(std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  for (const char* sql :
       {"DELETE FROM idempotent_answers", "DELETE FROM jobs", "DELETE FROM access_tokens",
        "DELETE FROM sessions", "DELETE FROM devices", "DELETE FROM auth_codes",
        "DELETE FROM words", "DELETE FROM notebooks", "DELETE FROM users"}) {
    Statement(db_, sql).run();
  }
  seed(now_ms);
  transaction.commit();
}

std::optional<User> Store::user(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT id, email, display_name FROM users WHERE id = ?");
  query.bind(user_id);
  if (!query.step()) return std::nullopt;
  return User{query.text(0), query.text(1), query.text(2)};
}

void Store::add_code(const std::string& code, const AuthCode& details) {
  std::lock_guard lock(mutex_);
  Statement(db_,
            "INSERT INTO auth_codes (code, user_id, redirect_uri, challenge, expires_at) VALUES "
            "(?, ?, ?, ?, ?)")
      .bind(code)
      .bind(details.user_id)
      .bind(details.redirect_uri)
      .bind(details.challenge)
      .bind(details.expires_at)
      .run();
}

std::optional<AuthCode> Store::take_code(const std::string& code) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  Statement query(
      db_,
      "SELECT user_id, redirect_uri, challenge, expires_at, used FROM auth_codes WHERE code = ?");
  query.bind(code);
  if (!query.step()) return std::nullopt;
  AuthCode found{query.text(0), query.text(1), query.text(2), query.integer(3),
                 query.integer(4) != 0};
  Statement(db_, "UPDATE auth_codes SET used = 1 WHERE code = ?").bind(code).run();
  transaction.commit();
  return found;
}

void Store::record_device(const std::string& user_id, const std::string& platform,
                          const std::string& device_id, const std::string& device_name,
                          const std::string& app_version, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Statement(
      db_,
      "INSERT INTO devices (user_id, device_id, platform, device_name, app_version, last_seen) "
      "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, device_id) DO UPDATE SET "
      "platform = excluded.platform, device_name = excluded.device_name, "
      "app_version = excluded.app_version, last_seen = excluded.last_seen")
      .bind(user_id)
      .bind(device_id)
      .bind(platform)
      .bind(device_name)
      .bind(app_version)
      .bind(now_ms)
      .run();
}

std::int64_t Store::device_count(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT COUNT(*) FROM devices WHERE user_id = ?");
  query.bind(user_id);
  query.step();
  return query.integer(0);
}

namespace {

IssuedSession issue(sqlite3* db, const std::string& session_id, const std::string& refresh_token,
                    std::int64_t access_ms, std::int64_t now_ms) {
  IssuedSession issued;
  issued.session_id = session_id;
  issued.access_token = new_token("at_");
  issued.refresh_token = refresh_token;
  issued.expires_in = access_ms / 1000;
  Statement(db, "INSERT INTO access_tokens (token, session_id, expires_at) VALUES (?, ?, ?)")
      .bind(issued.access_token)
      .bind(session_id)
      .bind(now_ms + access_ms)
      .run();
  return issued;
}

std::optional<User> find_user(sqlite3* db, const std::string& user_id) {
  Statement query(db, "SELECT id, email, display_name FROM users WHERE id = ?");
  query.bind(user_id);
  if (!query.step()) return std::nullopt;
  return User{query.text(0), query.text(1), query.text(2)};
}

}  // namespace

IssuedSession Store::create_session(const std::string& user_id, const std::string& device_id,
                                    std::int64_t access_ms, std::int64_t refresh_ms,
                                    std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  const std::string session_id = new_id(now_ms);
  const std::string refresh_token = new_token("rt_");
  Statement(db_,
            "INSERT INTO sessions (id, user_id, device_id, refresh_token, refresh_expires_at, "
            "created_at) "
            "VALUES (?, ?, ?, ?, ?, ?)")
      .bind(session_id)
      .bind(user_id)
      .bind(device_id)
      .bind(refresh_token)
      .bind(now_ms + refresh_ms)
      .bind(now_ms)
      .run();
  IssuedSession issued = issue(db_, session_id, refresh_token, access_ms, now_ms);
  issued.user = find_user(db_, user_id).value_or(User{});
  transaction.commit();
  return issued;
}

std::optional<IssuedSession> Store::rotate(const std::string& refresh_token, std::int64_t access_ms,
                                           std::int64_t refresh_ms, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  Statement query(db_,
                  "SELECT id, user_id FROM sessions WHERE refresh_token = ? AND revoked = 0 AND "
                  "refresh_expires_at > ?");
  query.bind(refresh_token).bind(now_ms);
  if (!query.step()) return std::nullopt;
  const std::string session_id = query.text(0);
  const std::string user_id = query.text(1);
  const std::string next = new_token("rt_");
  Statement(db_, "UPDATE sessions SET refresh_token = ?, refresh_expires_at = ? WHERE id = ?")
      .bind(next)
      .bind(now_ms + refresh_ms)
      .bind(session_id)
      .run();
  IssuedSession issued = issue(db_, session_id, next, access_ms, now_ms);
  issued.user = find_user(db_, user_id).value_or(User{});
  transaction.commit();
  return issued;
}

std::optional<Caller> Store::authenticate(const std::string& access_token, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Statement query(
      db_,
      "SELECT s.user_id, s.id FROM access_tokens a JOIN sessions s ON s.id = a.session_id "
      "WHERE a.token = ? AND a.expires_at > ? AND s.revoked = 0");
  query.bind(access_token).bind(now_ms);
  if (!query.step()) return std::nullopt;
  return Caller{query.text(0), query.text(1)};
}

void Store::revoke_session(const std::string& session_id) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  Statement(db_, "UPDATE sessions SET revoked = 1 WHERE id = ?").bind(session_id).run();
  Statement(db_, "DELETE FROM access_tokens WHERE session_id = ?").bind(session_id).run();
  transaction.commit();
}

namespace {

constexpr const char* notebook_columns =
    "SELECT n.id, n.title, n.source_lang, n.target_lang, n.is_default, n.created_at, "
    "(SELECT COUNT(*) FROM words w WHERE w.notebook_id = n.id) FROM notebooks n ";

Notebook read_notebook(const Statement& row) {
  return Notebook{row.text(0),         row.text(1),    row.text(2),   row.text(3),
                  row.integer(4) != 0, row.integer(6), row.integer(5)};
}

}  // namespace

std::vector<Notebook> Store::notebooks(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  Statement query(
      db_,
      (std::string(notebook_columns) + "WHERE n.user_id = ? ORDER BY n.created_at, n.id").c_str());
  query.bind(user_id);
  std::vector<Notebook> out;
  while (query.step()) out.push_back(read_notebook(query));
  return out;
}

std::optional<Notebook> Store::notebook(const std::string& user_id,
                                        const std::string& notebook_id) {
  std::lock_guard lock(mutex_);
  Statement query(db_,
                  (std::string(notebook_columns) + "WHERE n.user_id = ? AND n.id = ?").c_str());
  query.bind(user_id).bind(notebook_id);
  if (!query.step()) return std::nullopt;
  return read_notebook(query);
}

std::optional<std::vector<std::string>> Store::add_words(const std::string& user_id,
                                                         const std::string& notebook_id,
                                                         const std::vector<NewWord>& words,
                                                         std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  std::vector<std::string> ids;
  for (const NewWord& word : words) {
    Statement existing(db_, "SELECT 1 FROM words WHERE notebook_id = ? AND headword_key = ?");
    existing.bind(notebook_id).bind(word.headword_key);
    if (existing.step()) return std::nullopt;  // the transaction rolls back
    const std::string id = new_id(now_ms);
    Statement(
        db_,
        "INSERT INTO words (id, notebook_id, user_id, headword, headword_key, body, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(id)
        .bind(notebook_id)
        .bind(user_id)
        .bind(word.headword)
        .bind(word.headword_key)
        .bind(word.body)
        .bind(now_ms)
        .run();
    ids.push_back(id);
  }
  transaction.commit();
  return ids;
}

std::vector<Word> Store::words(const std::string& notebook_id) {
  std::lock_guard lock(mutex_);
  Statement query(
      db_,
      "SELECT id, notebook_id, headword, body, created_at FROM words WHERE notebook_id = ? "
      "ORDER BY created_at DESC, id DESC");
  query.bind(notebook_id);
  std::vector<Word> out;
  while (query.step())
    out.push_back(
        Word{query.text(0), query.text(1), query.text(2), query.text(3), query.integer(4)});
  return out;
}

std::optional<Word> Store::word(const std::string& user_id, const std::string& word_id) {
  std::lock_guard lock(mutex_);
  Statement query(
      db_,
      "SELECT id, notebook_id, headword, body, created_at FROM words WHERE user_id = ? AND id = ?");
  query.bind(user_id).bind(word_id);
  if (!query.step()) return std::nullopt;
  return Word{query.text(0), query.text(1), query.text(2), query.text(3), query.integer(4)};
}

void Store::add_job(const std::string& user_id, const Job& job, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Statement(db_,
            "INSERT INTO jobs (id, user_id, notebook_id, words, hint, polls, polls_needed, fails, "
            "cards, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind(job.id)
      .bind(user_id)
      .bind(job.notebook_id)
      .bind(job.words)
      .bind(job.hint)
      .bind(job.polls)
      .bind(job.polls_needed)
      .bind(std::int64_t{job.fails ? 1 : 0})
      .bind(job.cards)
      .bind(now_ms)
      .run();
}

std::optional<Job> Store::poll_job(const std::string& user_id, const std::string& job_id) {
  std::lock_guard lock(mutex_);
  Transaction transaction(db_);
  Statement(db_, "UPDATE jobs SET polls = polls + 1 WHERE id = ? AND user_id = ?")
      .bind(job_id)
      .bind(user_id)
      .run();
  Statement query(
      db_,
      "SELECT id, notebook_id, words, hint, polls, polls_needed, fails, cards FROM jobs "
      "WHERE id = ? AND user_id = ?");
  query.bind(job_id).bind(user_id);
  if (!query.step()) return std::nullopt;
  Job job{query.text(0),    query.text(1),    query.text(2),         query.optional_text(3),
          query.integer(4), query.integer(5), query.integer(6) != 0, query.text(7)};
  transaction.commit();
  return job;
}

std::optional<StoredAnswer> Store::stored_answer(const std::string& user_id,
                                                 const std::string& endpoint,
                                                 const std::string& key) {
  std::lock_guard lock(mutex_);
  Statement query(db_,
                  "SELECT request_body, status, body FROM idempotent_answers "
                  "WHERE user_id = ? AND endpoint = ? AND idempotency_key = ?");
  query.bind(user_id).bind(endpoint).bind(key);
  if (!query.step()) return std::nullopt;
  return StoredAnswer{query.text(0), static_cast<int>(query.integer(1)), query.text(2)};
}

void Store::store_answer(const std::string& user_id, const std::string& endpoint,
                         const std::string& key, const StoredAnswer& answer, std::int64_t now_ms) {
  std::lock_guard lock(mutex_);
  Statement(db_,
            "INSERT OR IGNORE INTO idempotent_answers "
            "(user_id, endpoint, idempotency_key, request_body, status, body, created_at) VALUES "
            "(?, ?, ?, ?, ?, ?, ?)")
      .bind(user_id)
      .bind(endpoint)
      .bind(key)
      .bind(answer.request_body)
      .bind(std::int64_t{answer.status})
      .bind(answer.body)
      .bind(now_ms)
      .run();
}

}  // namespace devservice

// The service's data in SQLite: the account, its notebooks and words, sign-in codes,
// sessions and tokens, card jobs and remembered idempotent answers. One connection,
// guarded by a mutex; every statement binds its values as parameters.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace devservice {

struct User {
  std::string id;
  std::string email;
  std::string display_name;
};

struct Notebook {
  std::string id;
  std::string title;
  std::string source_lang;
  std::string target_lang;
  bool is_default = false;
  std::int64_t word_count = 0;
  std::int64_t created_at = 0;
};

struct Word {
  std::string id;
  std::string notebook_id;
  std::string headword;
  std::string body;  // the word object as the client sent it (JSON text)
  std::int64_t created_at = 0;
};

struct IssuedSession {
  std::string session_id;
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;  // seconds
  User user;
};

struct Caller {
  std::string user_id;
  std::string session_id;
};

struct AuthCode {
  std::string user_id;
  std::string redirect_uri;
  std::string challenge;
  std::int64_t expires_at = 0;
  bool used = false;
};

struct Job {
  std::string id;
  std::string notebook_id;
  std::string words;  // JSON text
  std::optional<std::string> hint;
  std::int64_t polls = 0;
  std::int64_t polls_needed = 0;
  bool fails = false;
  std::string cards;  // JSON text
};

struct StoredAnswer {
  std::string request_body;
  int status = 0;
  std::string body;
};

// Fixed ids of the seeded demo data, so scripts and tests can name them.
inline constexpr const char* demo_user_id = "DEMOUSER000000000000000001";
inline constexpr const char* demo_english_notebook_id = "DEMONOTEBOOKENGLISH0000001";
inline constexpr const char* demo_persian_notebook_id = "DEMONOTEBOOKPERSIAN0000001";

class Store {
 public:
  // Opens (creating when needed) the database at `path`; ":memory:" keeps it in memory.
  // Throws std::runtime_error when the database cannot be opened or prepared.
  explicit Store(const std::string& path);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Adds the demo account and its two notebooks when there is no account yet.
  void seed_if_empty(std::int64_t now_ms);
  // Deletes every row and seeds again.
  void wipe_and_seed(std::int64_t now_ms);

  std::optional<User> user(const std::string& user_id);

  void add_code(const std::string& code, const AuthCode& details);
  // Marks the code used and answers what it was issued for (as it was before this call).
  std::optional<AuthCode> take_code(const std::string& code);

  void record_device(const std::string& user_id, const std::string& platform,
                     const std::string& device_id, const std::string& device_name,
                     const std::string& app_version, std::int64_t now_ms);
  std::int64_t device_count(const std::string& user_id);

  IssuedSession create_session(const std::string& user_id, const std::string& device_id,
                               std::int64_t access_ms, std::int64_t refresh_ms,
                               std::int64_t now_ms);
  // Replaces the refresh token with a new one and issues a new access token; nothing when
  // the token is unknown, expired or revoked.
  std::optional<IssuedSession> rotate(const std::string& refresh_token, std::int64_t access_ms,
                                      std::int64_t refresh_ms, std::int64_t now_ms);
  std::optional<Caller> authenticate(const std::string& access_token, std::int64_t now_ms);
  void revoke_session(const std::string& session_id);

  std::vector<Notebook> notebooks(const std::string& user_id);
  std::optional<Notebook> notebook(const std::string& user_id, const std::string& notebook_id);

  struct NewWord {
    std::string headword;      // trimmed
    std::string headword_key;  // trimmed and case-folded
    std::string body;
  };
  // Adds all words or none: nothing when one of them is already in the notebook.
  std::optional<std::vector<std::string>> add_words(const std::string& user_id,
                                                    const std::string& notebook_id,
                                                    const std::vector<NewWord>& words,
                                                    std::int64_t now_ms);
  std::vector<Word> words(const std::string& notebook_id);
  std::optional<Word> word(const std::string& user_id, const std::string& word_id);

  void add_job(const std::string& user_id, const Job& job, std::int64_t now_ms);
  // Counts one more poll of the job and answers it; nothing for another user's or an unknown job.
  std::optional<Job> poll_job(const std::string& user_id, const std::string& job_id);

  std::optional<StoredAnswer> stored_answer(const std::string& user_id, const std::string& endpoint,
                                            const std::string& key);
  void store_answer(const std::string& user_id, const std::string& endpoint, const std::string& key,
                    const StoredAnswer& answer, std::int64_t now_ms);

 private:
  void seed(std::int64_t now_ms);
  void exec(const char* sql);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace devservice

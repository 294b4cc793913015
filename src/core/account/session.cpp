#include "account/session.hpp"

namespace skrivo {

const SavedSession* Session::stored_session() {
  if (stored_state_ == Stored::not_loaded) {
    std::optional<SavedSession> loaded;
    if (auto text = store_.load()) loaded = parse_saved_session(*text);
    if (loaded) {
      saved_ = std::move(*loaded);
      stored_state_ = Stored::present;
    } else {
      stored_state_ = Stored::absent;
    }
  }
  return stored_state_ == Stored::present ? &saved_ : nullptr;
}

std::optional<User> Session::current_user() {
  std::lock_guard lock(mutex_);
  const SavedSession* saved = stored_session();
  if (!saved) return std::nullopt;
  return saved->user;
}

}  // namespace skrivo

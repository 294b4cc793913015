#pragma once
// The session in memory: read from the credential store once, on first need; afterwards the
// memory is the authority.

#include <mutex>
#include <optional>

#include "account/user.hpp"
#include "platform/credentials.hpp"

namespace skrivo {

class Session {
 public:
  explicit Session(platform::CredentialStore& store) : store_(store) {}

  // The signed-in account, without any network request.
  std::optional<User> current_user();

 private:
  enum class Stored { not_loaded, absent, present };
  // Lock held.
  const SavedSession* stored_session();

  platform::CredentialStore& store_;
  std::mutex mutex_;
  Stored stored_state_ = Stored::not_loaded;
  SavedSession saved_;
};

}  // namespace skrivo

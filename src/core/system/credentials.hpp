#pragma once
// The one stored secret of the program: the signed-in session, kept by the system's credential
// store (Secret Service, Credential Manager). Calls block, but never for long.

#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace skrivo::platform {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The stored text, or nothing when there is none or it cannot be read.
  virtual std::optional<std::string> load() = 0;
  // Stores the text; failure: "credential store unavailable" or the store's own message.
  virtual Status save(std::string_view secret) = 0;
  // Deletes the stored text; every error is ignored.
  virtual void clear() = 0;
};

}  // namespace skrivo::platform

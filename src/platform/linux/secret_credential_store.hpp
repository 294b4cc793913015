#pragma once
// The session in the Secret Service (the desktop keyring), under the service name and account of
// the program. Every call has a time limit: a missing or locked keyring counts as no session and
// never holds up the program. There is no fallback that would write the secret in the clear.

#include <chrono>
#include <string>

#include "system/credentials.hpp"

namespace skrivo::linux_platform {

class SecretCredentialStore final : public platform::CredentialStore {
 public:
  // `account` is "session " followed by the API origin.
  explicit SecretCredentialStore(std::string account,
                                 std::chrono::milliseconds limit = std::chrono::milliseconds(3000));

  std::optional<std::string> load() override;
  Status save(std::string_view secret) override;
  void clear() override;

 private:
  std::string account_;
  std::chrono::milliseconds limit_;
};

}  // namespace skrivo::linux_platform

#pragma once
// The session in the Windows Credential Manager: one generic credential per API origin, its
// target "session <API origin>.app.skrivo.desktop", its secret the saved-session JSON in UTF-16.

#include <string>

#include "system/credentials.hpp"

namespace skrivo::windows_platform {

class CredentialManagerStore final : public platform::CredentialStore {
 public:
  // `account` is "session " followed by the API origin.
  explicit CredentialManagerStore(std::string account);

  // Nothing when there is no credential; a credential that is not a saved session is deleted.
  std::optional<std::string> load() override;
  Status save(std::string_view secret) override;
  void clear() override;

  // The target name: the account, ".", the application identifier.
  const std::wstring& target() const { return target_; }

 private:
  std::wstring account_;
  std::wstring target_;
};

}  // namespace skrivo::windows_platform

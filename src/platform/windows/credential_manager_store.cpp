#include "credential_manager_store.hpp"

// windows.h first: wincred.h builds on its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include "app/build_config.hpp"
#include "session_blob.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

// The account is built from the compiled-in origin, always ASCII; should it not convert, the
// store addresses a target nothing else uses rather than a wrong one.
std::wstring wide_or_empty(std::string_view text) {
  auto wide = to_wide(text);
  return wide ? std::move(*wide) : std::wstring();
}

}  // namespace

CredentialManagerStore::CredentialManagerStore(std::string account)
    : account_(wide_or_empty(account)),
      target_(wide_or_empty(account + "." + std::string(kIdentifier))) {}

std::optional<std::string> CredentialManagerStore::load() {
  if (target_.empty()) return std::nullopt;
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target_.c_str(), CRED_TYPE_GENERIC, 0, &credential)) return std::nullopt;
  std::optional<std::string> text;
  if (credential->CredentialBlob) {
    text = decode_session_blob({credential->CredentialBlob, credential->CredentialBlobSize});
  }
  CredFree(credential);
  // What cannot be read now will not be readable later: remove it, so the next sign-in starts
  // from a clean entry.
  if (!text) clear();
  return text;
}

Status CredentialManagerStore::save(std::string_view secret) {
  if (target_.empty()) return fail("credential store unavailable");
  auto blob = encode_session_blob(secret);
  if (!blob) return fail(blob.error());
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target_.data();
  credential.UserName = account_.data();
  // Kept with the user's roaming profile, like the settings file in RoamingAppData.
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.CredentialBlob = blob->data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob->size());
  if (!CredWriteW(&credential, 0)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NO_SUCH_LOGON_SESSION) return fail("credential store unavailable");
    return fail(system_text(error));
  }
  return {};
}

void CredentialManagerStore::clear() {
  if (!target_.empty()) (void)CredDeleteW(target_.c_str(), CRED_TYPE_GENERIC, 0);
}

}  // namespace skrivo::windows_platform

#include "forget_this_computer.hpp"

// windows.h first: wincred.h builds on its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <cstdio>
#include <filesystem>
#include <string>

#include "credential_manager_store.hpp"
#include "local_data_folder.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

bool session_removed(const BuildConfig& config) {
  const CredentialManagerStore store("session " + config.api_origin);
  if (CredDeleteW(store.target().c_str(), CRED_TYPE_GENERIC, 0) ||
      GetLastError() == ERROR_NOT_FOUND)
    return true;
  std::fprintf(stderr, "the session in the Credential Manager could not be removed: %s\n",
               last_error_text().c_str());
  return false;
}

// LocalAppData\app.skrivo.desktop: the engine's WebView2 folder and skrivo-errors.log.
bool local_data_removed() {
  const std::filesystem::path folder = local_data_folder(LocalDataRoot::as_is);
  if (folder.empty()) return true;  // no LocalAppData: nothing of ours can be there
  std::error_code error;
  std::filesystem::remove_all(folder, error);
  if (!error) return true;
  const auto name = to_utf8(folder.native());
  std::fprintf(stderr, "%s could not be removed: %s\n",
               name ? name->c_str() : "the local data folder", error.message().c_str());
  return false;
}

}  // namespace

int forget_this_computer(const BuildConfig& config) {
  // Both are tried, whichever fails.
  const bool session = session_removed(config);
  const bool local = local_data_removed();
  std::fflush(stderr);
  return session && local ? 0 : 1;
}

}  // namespace skrivo::windows_platform

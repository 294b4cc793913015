// The session entry as the installed program keeps it, for the installer's test, through the
// program's own store and origin:
//   skrivo_session_entry save   writes a saved session to the Credential Manager
//   skrivo_session_entry show   prints "present" or "absent"
// Exit 0, or 1 when the entry could not be written, 64 on a wrong command line.
// windows.h first: wincred.h builds on its types.
// clang-format off
#include <windows.h>
#include <wincred.h>
// clang-format on

#include <cstdio>
#include <string>

#include "account/user.hpp"
#include "app/build_config.hpp"
#include "credential_manager_store.hpp"

using skrivo::windows_platform::CredentialManagerStore;

int wmain(int argc, wchar_t** argv) {
  const std::wstring command = argc == 2 ? argv[1] : L"";
  CredentialManagerStore store("session " + skrivo::build_config().api_origin);
  if (command == L"save") {
    const auto saved = store.save(skrivo::format_saved_session(
        {"refresh-token-of-the-test", {"u1", "ana@example.com", "Ana"}}));
    if (!saved) {
      std::fprintf(stderr, "the session could not be saved: %s\n", saved.error().c_str());
      return 1;
    }
    std::printf("saved\n");
    return 0;
  }
  if (command == L"show") {
    PCREDENTIALW credential = nullptr;
    const bool present = CredReadW(store.target().c_str(), CRED_TYPE_GENERIC, 0, &credential);
    if (present) CredFree(credential);
    std::printf("%s\n", present ? "present" : "absent");
    return 0;
  }
  std::fprintf(stderr, "usage: skrivo_session_entry save | show\n");
  return 64;
}

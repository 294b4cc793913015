#pragma once
// The set of system services handed to the core at start-up.

#include "platform/credentials.hpp"
#include "platform/hotkeys.hpp"
#include "platform/http.hpp"
#include "platform/login_item.hpp"
#include "platform/opener.hpp"
#include "platform/selection.hpp"
#include "platform/shell.hpp"
#include "platform/system.hpp"

namespace skrivo::platform {

struct Services {
  System& system;
  CredentialStore& credentials;
  LoginItem& login_item;
  Hotkeys& hotkeys;
  Opener& opener;
  HttpClient& http;
  Shell& shell;
  SelectionReader& selection;
};

}  // namespace skrivo::platform

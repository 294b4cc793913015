#pragma once
// The set of system services handed to the core at start-up.

#include "system/browser_reading.hpp"
#include "system/credentials.hpp"
#include "system/hotkeys.hpp"
#include "system/http.hpp"
#include "system/login_item.hpp"
#include "system/opener.hpp"
#include "system/selection.hpp"
#include "system/shell.hpp"
#include "system/system.hpp"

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
  BrowserReading& browsers;
};

}  // namespace skrivo::platform

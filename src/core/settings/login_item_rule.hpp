#pragma once
// Keeping the login item in line with the startOnLogin setting.

#include "system/login_item.hpp"

namespace skrivo {

// Enables or removes the login item; the service's answer is ignored. A development build
// never adds itself.
void apply_login_item(platform::LoginItem& login_item, bool on, bool development_build);

// At start: a first start, or the setting on, brings the item in line; a file that says off
// leaves whatever is there alone.
void apply_startup_login_rule(platform::LoginItem& login_item, bool start_on_login, bool created,
                              bool development_build);

}  // namespace skrivo

#include "settings/login_item_rule.hpp"

namespace skrivo {

void apply_login_item(platform::LoginItem& login_item, bool on, bool development_build) {
  if (on) {
    if (!development_build) (void)login_item.enable();
  } else {
    (void)login_item.disable();
  }
}

void apply_startup_login_rule(platform::LoginItem& login_item, bool start_on_login, bool created,
                              bool development_build) {
  if (created || start_on_login) apply_login_item(login_item, start_on_login, development_build);
}

}  // namespace skrivo

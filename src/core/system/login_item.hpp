#pragma once
// Starting the program when the user logs in (XDG autostart entry, Run key).

#include "util/result.hpp"

namespace skrivo::platform {

class LoginItem {
 public:
  virtual ~LoginItem() = default;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
  virtual Result<bool> is_enabled() = 0;
};

}  // namespace skrivo::platform

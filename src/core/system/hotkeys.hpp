#pragma once
// System-wide keyboard shortcuts given as accelerator text ("CommandOrControl+Shift+L").

#include <string_view>

#include "util/result.hpp"

namespace skrivo::platform {

class Hotkeys {
 public:
  virtual ~Hotkeys() = default;
  // Fails when the text is no accelerator or another program holds the keys.
  virtual Status register_shortcut(std::string_view accelerator) = 0;
  virtual Status unregister_shortcut(std::string_view accelerator) = 0;
};

}  // namespace skrivo::platform

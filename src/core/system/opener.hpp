#pragma once
// Opens a web address in the user's default browser.

#include <string_view>

#include "util/result.hpp"

namespace skrivo::platform {

class Opener {
 public:
  virtual ~Opener() = default;
  virtual Status open_url(std::string_view url) = 0;
};

}  // namespace skrivo::platform

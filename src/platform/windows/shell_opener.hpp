#pragma once
// Opens a web address with the system shell's "open" action (the user's default browser).

#include "system/opener.hpp"

namespace skrivo::windows_platform {

class ShellOpener final : public platform::Opener {
 public:
  // Failure: the system's text.
  Status open_url(std::string_view url) override;
};

}  // namespace skrivo::windows_platform

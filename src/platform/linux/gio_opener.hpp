#pragma once
// Opens addresses with the desktop's default handler (through GIO; no shell is involved).

#include "platform/opener.hpp"

namespace skrivo::linux_platform {

class GioOpener final : public platform::Opener {
 public:
  Status open_url(std::string_view url) override;
};

}  // namespace skrivo::linux_platform

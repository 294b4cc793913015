#pragma once
// Opens addresses with the desktop's default handler (through GIO; no shell is involved).

#include <string>
#include <vector>

#include "system/opener.hpp"

namespace skrivo::linux_platform {

class GioOpener final : public platform::Opener {
 public:
  // `kept_from_launched` names environment variables the program set for itself only; the
  // browser it starts does not inherit them.
  explicit GioOpener(std::vector<std::string> kept_from_launched = {})
      : kept_from_launched_(std::move(kept_from_launched)) {}

  Status open_url(std::string_view url) override;

 private:
  std::vector<std::string> kept_from_launched_;
};

}  // namespace skrivo::linux_platform

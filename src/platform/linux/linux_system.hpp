#pragma once
// Files, randomness, hashing and clocks on Linux.

#include "system/system.hpp"

namespace skrivo::linux_platform {

class LinuxSystem final : public platform::System {
 public:
  Result<std::filesystem::path> user_config_folder() override;
  Result<std::string, platform::ReadFailure> read_file(const std::filesystem::path& path) override;
  Status replace_file(const std::filesystem::path& target, const std::filesystem::path& temporary,
                      std::string_view content) override;
  void random_bytes(std::span<std::uint8_t> out) override;
  std::array<std::uint8_t, 32> sha256(std::string_view data) override;
  std::string_view device_name() override { return "Linux"; }
};

}  // namespace skrivo::linux_platform

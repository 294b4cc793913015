#pragma once
// Files, randomness, hashing and clocks on Windows: the RoamingAppData folder, ProcessPrng
// (BCryptGenRandom where it is missing), BCrypt's SHA-256 and a replacing rename.

#include <windows.h>

#include <string_view>

#include "system/system.hpp"

namespace skrivo::windows_platform {

class WindowsSystem final : public platform::System {
 public:
  WindowsSystem();
  ~WindowsSystem() override;
  WindowsSystem(const WindowsSystem&) = delete;
  WindowsSystem& operator=(const WindowsSystem&) = delete;

  Result<std::filesystem::path> user_config_folder() override;
  Result<std::string, platform::ReadFailure> read_file(const std::filesystem::path& path) override;
  Status replace_file(const std::filesystem::path& target, const std::filesystem::path& temporary,
                      std::string_view content) override;
  void random_bytes(std::span<std::uint8_t> out) override;
  std::array<std::uint8_t, 32> sha256(std::string_view data) override;
  std::string_view device_name() override { return "Windows"; }

  // "ProcessPrng" or "BCryptGenRandom": which random source this process found.
  std::string_view random_source() const;

 private:
  using ProcessPrngFn = BOOL(WINAPI*)(PBYTE, SIZE_T);
  ProcessPrngFn process_prng_ = nullptr;
  void* sha256_algorithm_ = nullptr;  // BCRYPT_ALG_HANDLE, opened once
};

}  // namespace skrivo::windows_platform

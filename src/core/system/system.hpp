#pragma once
// Files, randomness, hashing and clocks: what the core needs from the operating system.

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace skrivo::platform {

// Why a file could not be read: it is not there, or something else went wrong (system text).
struct ReadFailure {
  bool not_found = false;
  std::string text;
};

class System {
 public:
  virtual ~System() = default;

  // The per-user folder that holds application settings (XDG_CONFIG_HOME, RoamingAppData).
  virtual Result<std::filesystem::path> user_config_folder() = 0;

  // The whole content of a file. A missing file or folder on the way is not_found; any other
  // failure (no access, an I/O error) is not, since the file may still hold data.
  virtual Result<std::string, ReadFailure> read_file(const std::filesystem::path& path) = 0;

  // Replaces `target` with `content` in one step: creates missing folders, writes `temporary`,
  // flushes it to disk, renames it over `target` and flushes the folder. Failure: system text.
  virtual Status replace_file(const std::filesystem::path& target,
                              const std::filesystem::path& temporary, std::string_view content) = 0;

  // Fills `out` from the system's cryptographic random source; ends the process if it cannot.
  virtual void random_bytes(std::span<std::uint8_t> out) = 0;

  virtual std::array<std::uint8_t, 32> sha256(std::string_view data) = 0;

  // Wall clock, milliseconds since the Unix epoch (negative before it). The standard clocks serve
  // on every system; tests give times of their own.
  virtual std::int64_t unix_time_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }

  virtual std::chrono::steady_clock::time_point monotonic_now() {
    return std::chrono::steady_clock::now();
  }

  // The system's name as the service is told it when this computer connects ("Linux", "Windows").
  virtual std::string_view device_name() = 0;
};

}  // namespace skrivo::platform

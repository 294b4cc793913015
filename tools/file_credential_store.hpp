#pragma once
// Development tool only: keeps the session in a plain file (mode 0600) instead of the system's
// credential store. The program never uses this; skrivo-core needs it to run without a desktop.

#include <filesystem>

#include "system/credentials.hpp"

namespace skrivo::tools {

class FileCredentialStore final : public platform::CredentialStore {
 public:
  explicit FileCredentialStore(std::filesystem::path path) : path_(std::move(path)) {}

  std::optional<std::string> load() override;
  // Writes a temporary file created with mode 0600, then renames it over the file.
  Status save(std::string_view secret) override;
  void clear() override;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace skrivo::tools

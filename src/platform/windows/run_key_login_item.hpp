#pragma once
// Start at login on Windows: the per-user Run value, named after the product, and its approval
// mark under Explorer's StartupApproved\Run.

#include <filesystem>
#include <string>

#include "system/login_item.hpp"

namespace skrivo::windows_platform {

class RunKeyLoginItem final : public platform::LoginItem {
 public:
  RunKeyLoginItem(std::wstring name, std::filesystem::path executable);

  Status enable() override;
  Status disable() override;
  Result<bool> is_enabled() override;

 private:
  std::wstring name_;
  std::filesystem::path executable_;
};

// The full path of the running executable.
std::filesystem::path current_executable();

}  // namespace skrivo::windows_platform

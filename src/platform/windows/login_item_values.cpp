#include "login_item_values.hpp"

namespace skrivo::windows_platform {

std::wstring run_command(std::wstring_view executable) {
  return L"\"" + std::wstring(executable) + L"\"";
}

bool run_value_present(const std::optional<RegistryValue>& value) {
  if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ)) return false;
  // At least one UTF-16 unit that is not the terminator.
  return value->data.size() >= 2 && (value->data[0] != 0 || value->data[1] != 0);
}

bool approval_allows(const std::optional<RegistryValue>& mark) {
  if (!mark) return true;
  if (mark->type != REG_BINARY || mark->data.empty()) return false;
  return (mark->data[0] & 1) == 0;
}

}  // namespace skrivo::windows_platform

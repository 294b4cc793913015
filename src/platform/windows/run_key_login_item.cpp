#include "run_key_login_item.hpp"

#include <windows.h>

#include <vector>

#include "login_item_values.hpp"
#include "wide_text.hpp"

namespace skrivo::windows_platform {
namespace {

class Key {
 public:
  Key() = default;
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// The value, nothing when it or its key is absent, or the system's text.
Result<std::optional<RegistryValue>> read_value(const wchar_t* key_path, const std::wstring& name) {
  Key key;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, key_path, 0, KEY_QUERY_VALUE, key.out());
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>();
  if (status != ERROR_SUCCESS) return fail(system_text(static_cast<DWORD>(status)));
  RegistryValue value;
  DWORD size = 0;
  status = RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::optional<RegistryValue>();
  if (status != ERROR_SUCCESS) return fail(system_text(static_cast<DWORD>(status)));
  value.data.resize(size);
  status =
      RegQueryValueExW(key.get(), name.c_str(), nullptr, &value.type, value.data.data(), &size);
  if (status != ERROR_SUCCESS) return fail(system_text(static_cast<DWORD>(status)));
  value.data.resize(size);
  return std::optional<RegistryValue>(std::move(value));
}

Status write_value(const wchar_t* key_path, const std::wstring& name, DWORD type, const void* data,
                   std::size_t size) {
  Key key;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, key_path, 0, nullptr, 0, KEY_SET_VALUE,
                                   nullptr, key.out(), nullptr);
  if (status != ERROR_SUCCESS) return fail(system_text(static_cast<DWORD>(status)));
  status = RegSetValueExW(key.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data),
                          static_cast<DWORD>(size));
  if (status != ERROR_SUCCESS) return fail(system_text(static_cast<DWORD>(status)));
  return {};
}

Status delete_value(const wchar_t* key_path, const std::wstring& name) {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key_path, name.c_str());
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) {
    return fail(system_text(static_cast<DWORD>(status)));
  }
  return {};
}

}  // namespace

RunKeyLoginItem::RunKeyLoginItem(std::wstring name, std::filesystem::path executable)
    : name_(std::move(name)), executable_(std::move(executable)) {}

Status RunKeyLoginItem::enable() {
  const std::wstring command = run_command(executable_.native());
  // REG_SZ data carries its terminator.
  if (auto run = write_value(kRunKey, name_, REG_SZ, command.c_str(),
                             (command.size() + 1) * sizeof(wchar_t));
      !run) {
    return run;
  }
  return write_value(kStartupApprovedKey, name_, REG_BINARY, kApprovedMark.data(),
                     kApprovedMark.size());
}

Status RunKeyLoginItem::disable() {
  auto run = delete_value(kRunKey, name_);
  auto mark = delete_value(kStartupApprovedKey, name_);
  return run ? mark : run;
}

Result<bool> RunKeyLoginItem::is_enabled() {
  auto run = read_value(kRunKey, name_);
  if (!run) return fail(run.error());
  if (!run_value_present(*run)) return false;
  auto mark = read_value(kStartupApprovedKey, name_);
  if (!mark) return fail(mark.error());
  return approval_allows(*mark);
}

std::filesystem::path current_executable() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace skrivo::windows_platform

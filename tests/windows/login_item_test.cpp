// The login item in the real registry: the exact values enable writes, what disable leaves, and
// what is-enabled makes of values someone else wrote.
#include <gtest/gtest.h>
#include <windows.h>

#include "login_item_values.hpp"
#include "run_key_login_item.hpp"

namespace skrivo::windows_platform {
namespace {

const std::wstring kName = L"Skrivo";
const std::filesystem::path kExecutable = L"C:\\Program Files\\Skrivo \xE9\\skrivo.exe";

std::optional<RegistryValue> read(const wchar_t* key, const std::wstring& name) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
    return std::nullopt;
  RegistryValue value;
  DWORD size = 0;
  std::optional<RegistryValue> out;
  if (RegQueryValueExW(handle, name.c_str(), nullptr, &value.type, nullptr, &size) ==
      ERROR_SUCCESS) {
    value.data.resize(size);
    if (RegQueryValueExW(handle, name.c_str(), nullptr, &value.type, value.data.data(), &size) ==
        ERROR_SUCCESS) {
      out = value;
    }
  }
  RegCloseKey(handle);
  return out;
}

void write(const wchar_t* key, const std::wstring& name, DWORD type,
           std::vector<std::uint8_t> data) {
  HKEY handle = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle,
                            nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(
      RegSetValueExW(handle, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())),
      ERROR_SUCCESS);
  RegCloseKey(handle);
}

std::vector<std::uint8_t> bytes_of(std::wstring_view text) {
  std::vector<std::uint8_t> out;
  for (const wchar_t unit : text) {
    out.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    out.push_back(static_cast<std::uint8_t>((unit >> 8) & 0xFF));
  }
  out.push_back(0);
  out.push_back(0);
  return out;
}

class LoginItem : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(item.disable()); }
  void TearDown() override { (void)item.disable(); }
  RunKeyLoginItem item{kName, kExecutable};
};

TEST_F(LoginItem, EnableWritesTheRunValueAndTheApprovalMark) {
  ASSERT_TRUE(item.enable());
  const auto run = read(kRunKey, kName);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(run->data, bytes_of(L"\"C:\\Program Files\\Skrivo \xE9\\skrivo.exe\""));
  const auto mark = read(kStartupApprovedKey, kName);
  ASSERT_TRUE(mark);
  EXPECT_EQ(mark->type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(mark->data, std::vector<std::uint8_t>({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  auto enabled = item.is_enabled();
  ASSERT_TRUE(enabled) << enabled.error();
  EXPECT_TRUE(*enabled);

  ASSERT_TRUE(item.disable());
  EXPECT_FALSE(read(kRunKey, kName));
  EXPECT_FALSE(read(kStartupApprovedKey, kName));
  EXPECT_FALSE(*item.is_enabled());
  EXPECT_TRUE(item.disable());  // nothing to remove is no error
}

TEST_F(LoginItem, ValuesWrittenByOthersCountAsTheyShould) {
  const std::vector<std::uint8_t> run_text = bytes_of(L"\"C:\\skrivo.exe\"");
  const struct {
    const char* what;
    DWORD run_type;
    std::vector<std::uint8_t> run;
    std::optional<std::pair<DWORD, std::vector<std::uint8_t>>> mark;
    bool enabled;
  } cases[] = {
      {"run value without a mark", REG_SZ, run_text, std::nullopt, true},
      {"mark turned off by the user",
       REG_SZ,
       run_text,
       {{REG_BINARY, {3, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}}},
       false},
      {"mark turned on again",
       REG_SZ,
       run_text,
       {{REG_BINARY, {6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
       true},
      {"mark of the wrong type", REG_SZ, run_text, {{REG_DWORD, {2, 0, 0, 0}}}, false},
      {"empty mark", REG_SZ, run_text, {{REG_BINARY, {}}}, false},
      {"run value of the wrong type", REG_DWORD, {1, 0, 0, 0}, std::nullopt, false},
      {"empty run string", REG_SZ, {0, 0}, std::nullopt, false},
      {"expandable run string", REG_EXPAND_SZ, bytes_of(L"\"%LOCALAPPDATA%\\skrivo.exe\""),
       std::nullopt, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(item.disable());
    write(kRunKey, kName, c.run_type, c.run);
    if (c.mark) write(kStartupApprovedKey, kName, c.mark->first, c.mark->second);
    auto enabled = item.is_enabled();
    ASSERT_TRUE(enabled) << c.what << ": " << enabled.error();
    EXPECT_EQ(*enabled, c.enabled) << c.what;
  }
}

}  // namespace
}  // namespace skrivo::windows_platform

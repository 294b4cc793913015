#pragma once
// What the login item is in the registry: a string value under the Run key that starts the
// executable, and the approval mark Explorer's start-up settings keep beside it.

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skrivo::windows_platform {

inline constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* kStartupApprovedKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";

// The mark of an allowed entry: 12 bytes, the first 2, the rest zero. Explorer writes 3 and the
// time of the change when the user turns the entry off.
inline constexpr std::array<std::uint8_t, 12> kApprovedMark = {0x02, 0, 0, 0, 0, 0,
                                                               0,    0, 0, 0, 0, 0};

// The Run value's data: the executable's full path in quotation marks, no arguments.
std::wstring run_command(std::wstring_view executable);

// A registry value as read: its type and bytes.
struct RegistryValue {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
};

// The Run value counts when it is a non-empty string; any other type counts as no entry.
bool run_value_present(const std::optional<RegistryValue>& value);

// No mark means allowed; a binary mark whose first byte is even means allowed; anything else
// (odd first byte, empty, another type) means the user turned the entry off.
bool approval_allows(const std::optional<RegistryValue>& mark);

}  // namespace skrivo::windows_platform

#include "hotkey_keys.hpp"

#include <string>
#include <utility>

#include "capture/accelerator.hpp"

namespace skrivo::windows_platform {
namespace {

// The named keys and the punctuation of the US layout, where the OEM codes come from.
constexpr std::pair<std::string_view, UINT> kNamedKeys[] = {
    {"Space", VK_SPACE},    {"Enter", VK_RETURN},  {"Tab", VK_TAB},       {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK}, {"Delete", VK_DELETE}, {"Insert", VK_INSERT}, {"Home", VK_HOME},
    {"End", VK_END},        {"PageUp", VK_PRIOR},  {"PageDown", VK_NEXT}, {"Up", VK_UP},
    {"Down", VK_DOWN},      {"Left", VK_LEFT},     {"Right", VK_RIGHT},   {"Plus", VK_OEM_PLUS},
    {"-", VK_OEM_MINUS},    {"=", VK_OEM_PLUS},    {"[", VK_OEM_4},       {"]", VK_OEM_6},
    {"\\", VK_OEM_5},       {";", VK_OEM_1},       {"'", VK_OEM_7},       {",", VK_OEM_COMMA},
    {".", VK_OEM_PERIOD},   {"/", VK_OEM_2},       {"`", VK_OEM_3},
};

std::optional<UINT> virtual_key(const std::string& key) {
  if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
    return static_cast<UINT>(key[0]);  // the letter and digit codes are their ASCII values
  }
  if (key.size() >= 2 && key[0] == 'F') {
    const int number = std::stoi(key.substr(1));
    if (number >= 1 && number <= 24) return static_cast<UINT>(VK_F1 + number - 1);
  }
  for (const auto& [name, code] : kNamedKeys) {
    if (name == key) return code;
  }
  return std::nullopt;
}

}  // namespace

std::optional<HotkeyKeys> hotkey_keys(std::string_view accelerator) {
  const auto parsed = parse_accelerator(accelerator);
  if (!parsed) return std::nullopt;
  const auto key = virtual_key(parsed->key);
  if (!key) return std::nullopt;
  // Holding the keys down is one press.
  UINT modifiers = MOD_NOREPEAT;
  if (parsed->control) modifiers |= MOD_CONTROL;
  if (parsed->alt) modifiers |= MOD_ALT;
  if (parsed->shift) modifiers |= MOD_SHIFT;
  if (parsed->super) modifiers |= MOD_WIN;
  return HotkeyKeys{modifiers, *key};
}

}  // namespace skrivo::windows_platform

#include "capture/accelerator.hpp"

#include <array>
#include <cstddef>

namespace skrivo {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

struct Alias {
  std::string_view written;
  std::string_view key;
};

constexpr std::array<Alias, 22> kNamedKeys{{
    {"Space", "Space"},
    {"Enter", "Enter"},
    {"Return", "Enter"},
    {"Tab", "Tab"},
    {"Escape", "Escape"},
    {"Esc", "Escape"},
    {"Backspace", "Backspace"},
    {"Delete", "Delete"},
    {"Del", "Delete"},
    {"Insert", "Insert"},
    {"Home", "Home"},
    {"End", "End"},
    {"PageUp", "PageUp"},
    {"PageDown", "PageDown"},
    {"Up", "Up"},
    {"Down", "Down"},
    {"Left", "Left"},
    {"Right", "Right"},
    {"Plus", "Plus"},
    {"Minus", "-"},
    {"Backquote", "`"},
    {"Backslash", "\\"},
}};

constexpr std::string_view kPunctuation = "-=[]\\;',./`";

std::optional<std::string> key_name(std::string_view part) {
  if (part.size() == 1) {
    const char c = part[0];
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 'A'));
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return std::string(1, c);
    if (kPunctuation.find(c) != std::string_view::npos) return std::string(1, c);
    return std::nullopt;
  }
  if ((part[0] == 'F' || part[0] == 'f') && part.size() <= 3) {
    int number = 0;
    for (std::size_t i = 1; i < part.size(); ++i) {
      if (part[i] < '0' || part[i] > '9') return std::nullopt;
      number = number * 10 + (part[i] - '0');
    }
    if (part[1] == '0' || number < 1 || number > 24) return std::nullopt;
    return "F" + std::string(part.substr(1));
  }
  for (const Alias& alias : kNamedKeys) {
    if (same_name(part, alias.written)) return std::string(alias.key);
  }
  return std::nullopt;
}

// Sets the modifier the part names; false when it names none.
bool apply_modifier(std::string_view part, Accelerator& out) {
  for (std::string_view name : {"CommandOrControl", "CmdOrCtrl", "Control", "Ctrl"}) {
    if (same_name(part, name)) return out.control = true;
  }
  for (std::string_view name : {"Super", "Command", "Cmd", "Meta"}) {
    if (same_name(part, name)) return out.super = true;
  }
  for (std::string_view name : {"Alt", "Option"}) {
    if (same_name(part, name)) return out.alt = true;
  }
  if (same_name(part, "Shift")) return out.shift = true;
  return false;
}

}  // namespace

std::optional<Accelerator> parse_accelerator(std::string_view text) {
  Accelerator out;
  bool have_key = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t plus = text.find('+', start);
    const std::string_view part =
        text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
    // The key comes last: nothing may follow it.
    if (part.empty() || have_key) return std::nullopt;
    if (!apply_modifier(part, out)) {
      std::optional<std::string> key = key_name(part);
      if (!key) return std::nullopt;
      out.key = std::move(*key);
      have_key = true;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  if (!have_key) return std::nullopt;
  return out;
}

}  // namespace skrivo

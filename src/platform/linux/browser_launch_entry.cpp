#include "browser_launch_entry.hpp"

#include <array>

namespace skrivo::linux_platform {
namespace {

constexpr std::array kBrowsers{
    ReadableBrowser{"firefox-esr.desktop", "GNOME_ACCESSIBILITY=1", ""},
    ReadableBrowser{"firefox.desktop", "GNOME_ACCESSIBILITY=1", ""},
    ReadableBrowser{"chromium.desktop", "ACCESSIBILITY_ENABLED=1",
                    "--force-renderer-accessibility=basic"},
};

std::string_view trimmed(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return {};
  const auto end = text.find_last_not_of(" \t\r");
  return text.substr(begin, end - begin + 1);
}

// Where the first word of a command ends: a quoted word at its closing quote.
std::size_t word_end(std::string_view command, std::size_t from) {
  if (from < command.size() && command[from] == '"') {
    for (std::size_t i = from + 1; i < command.size(); ++i) {
      if (command[i] == '\\') {
        ++i;
      } else if (command[i] == '"') {
        return i + 1;
      }
    }
    return std::string_view::npos;
  }
  const auto space = command.find_first_of(" \t", from);
  return space == std::string_view::npos ? command.size() : space;
}

// The command starting the browser with its environment and switch; nothing when it cannot be read.
std::optional<std::string> reading_command(std::string_view command,
                                           const ReadableBrowser& browser) {
  command = trimmed(command);
  if (command.empty()) return std::nullopt;
  // A command that sets its own environment first keeps it: the program is the first word after.
  std::size_t program = 0;
  if (command.substr(0, 4) == "env ") {
    program = command.find_first_not_of(" \t", 4);
    while (program != std::string_view::npos && command[program] != '"') {
      const std::size_t end = word_end(command, program);
      if (command.substr(program, end - program).find('=') == std::string_view::npos) break;
      program = command.find_first_not_of(" \t", end);
    }
    if (program == std::string_view::npos) return std::nullopt;
  }
  const std::size_t end = word_end(command, program);
  if (end == std::string_view::npos) return std::nullopt;
  std::string out =
      "env " + std::string(browser.environment) + " " + std::string(command.substr(0, end));
  if (!browser.argument.empty()) out += " " + std::string(browser.argument);
  out += command.substr(end);
  return out;
}

}  // namespace

std::span<const ReadableBrowser> readable_browsers() {
  return kBrowsers;
}

std::optional<std::string> reading_launch_entry(std::string_view entry,
                                                const ReadableBrowser& browser) {
  std::string out;
  bool has_main_group = false;
  bool has_command = false;
  while (!entry.empty()) {
    const auto newline = entry.find('\n');
    const std::string_view line = entry.substr(0, newline);
    entry = newline == std::string_view::npos ? std::string_view() : entry.substr(newline + 1);
    const std::string_view item = trimmed(line);
    const auto equals = item.find('=');
    const std::string_view key =
        equals == std::string_view::npos ? std::string_view() : trimmed(item.substr(0, equals));
    if (key == "DBusActivatable" || key == kReadingEntryKey) continue;
    if (key == "Exec") {
      auto command = reading_command(item.substr(equals + 1), browser);
      if (!command) return std::nullopt;
      out += "Exec=" + *command + "\n";
      has_command = true;
      continue;
    }
    out += std::string(line) + "\n";
    if (item == "[Desktop Entry]" && !has_main_group) {
      has_main_group = true;
      out += std::string(kReadingEntryKey) + "=true\n";
    }
  }
  if (!has_main_group || !has_command) return std::nullopt;
  return out;
}

bool is_reading_launch_entry(std::string_view entry) {
  while (!entry.empty()) {
    const auto newline = entry.find('\n');
    const std::string_view item = trimmed(entry.substr(0, newline));
    entry = newline == std::string_view::npos ? std::string_view() : entry.substr(newline + 1);
    const auto equals = item.find('=');
    if (equals != std::string_view::npos && trimmed(item.substr(0, equals)) == kReadingEntryKey)
      return true;
  }
  return false;
}

}  // namespace skrivo::linux_platform

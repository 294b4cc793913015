#include "autostart_entry.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "app/build_config.hpp"
#include "linux_system.hpp"

namespace skrivo::linux_platform {
namespace {

std::string trim(std::string_view text) {
  const auto begin = text.find_first_not_of(" \t\r");
  if (begin == std::string_view::npos) return "";
  const auto end = text.find_last_not_of(" \t\r");
  return std::string(text.substr(begin, end - begin + 1));
}

}  // namespace

std::string desktop_exec_argument(std::string_view path) {
  // Inside double quotes, ", `, $ and \ take a backslash; the file format then doubles every
  // backslash once more, and a literal % is written %%.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : quoted) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '%') {
      out += "%%";
    } else {
      out += c;
    }
  }
  return out;
}

std::string autostart_entry_text(std::string_view executable) {
  std::ostringstream out;
  out << "[Desktop Entry]\n"
      << "Type=Application\n"
      << "Name=" << kProductName << "\n"
      << "Comment=Add a word from any app to your Skrivo notebooks\n"
      << "Exec=" << desktop_exec_argument(executable) << "\n"
      << "Icon=" << kIdentifier << "\n"
      << "Terminal=false\n"
      << "X-GNOME-Autostart-enabled=true\n";
  return out.str();
}

bool autostart_entry_enabled(std::string_view text) {
  bool in_main_group = false;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    const std::string item = trim(line);
    if (item.empty() || item[0] == '#') continue;
    if (item[0] == '[') {
      in_main_group = item == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const auto equals = item.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = trim(std::string_view(item).substr(0, equals));
    const std::string value = trim(std::string_view(item).substr(equals + 1));
    if (key == "Hidden" && value == "true") return false;
    if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
  }
  return true;
}

AutostartLoginItem::AutostartLoginItem(std::filesystem::path entry,
                                       std::filesystem::path executable)
    : entry_(std::move(entry)), executable_(std::move(executable)) {}

Status AutostartLoginItem::enable() {
  LinuxSystem system;
  auto temporary = entry_;
  temporary += ".tmp";
  return system.replace_file(entry_, temporary, autostart_entry_text(executable_.string()));
}

Status AutostartLoginItem::disable() {
  std::error_code error;
  std::filesystem::remove(entry_, error);
  if (error) return fail(error.message());
  return {};
}

Result<bool> AutostartLoginItem::is_enabled() {
  std::error_code error;
  if (!std::filesystem::exists(entry_, error)) {
    if (error) return fail(error.message());
    return false;
  }
  LinuxSystem system;
  auto text = system.read_file(entry_);
  if (!text) return fail(text.error().text);
  return autostart_entry_enabled(*text);
}

}  // namespace skrivo::linux_platform

#include "app_name.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>

#include "util/utf8.hpp"

namespace skrivo::platform {
namespace fs = std::filesystem;
namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

fs::path canonical_or_same(const fs::path& path) {
  std::error_code error;
  fs::path out = fs::canonical(path, error);
  return error ? path : out;
}

// The program an Exec line starts: its first word (quotes removed), after "env" and its
// VAR=value words.
std::string exec_program(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool have = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      have = true;
    } else if (c == '\\' && quoted && i + 1 < line.size()) {
      word += line[++i];
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (have) words.push_back(word);
      word.clear();
      have = false;
    } else {
      word += c;
      have = true;
    }
  }
  if (have) words.push_back(word);
  std::size_t i = 0;
  if (i < words.size() && (words[i] == "env" || words[i] == "/usr/bin/env")) {
    ++i;
    while (i < words.size() && words[i].find('=') != std::string::npos) ++i;
  }
  return i < words.size() ? words[i] : std::string();
}

// The program as a path: absolute as written, else found on $PATH.
std::optional<fs::path> resolve_program(const std::string& program) {
  if (program.empty()) return std::nullopt;
  if (program.find('/') != std::string::npos) return canonical_or_same(program);
  for (const std::string& folder : split(env("PATH"), ':')) {
    const fs::path candidate = fs::path(folder) / program;
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return canonical_or_same(candidate);
  }
  return std::nullopt;
}

struct Entry {
  std::string id;  // the file name without ".desktop", in the folder's own hierarchy
  std::string name;
  std::string startup_wm_class;
  std::string exec;
  std::string try_exec;
  // The programs Exec and TryExec start, found once as the entry is read: a press compares them.
  std::vector<fs::path> programs;
  bool application = false;
  bool hidden = false;
};

Entry read_entry(const fs::path& file) {
  Entry entry;
  std::ifstream in(file);
  std::string line;
  bool in_main_group = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      in_main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!in_main_group) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    std::size_t value_start = equals + 1;
    while (value_start < line.size() && line[value_start] == ' ') ++value_start;
    const std::string value = line.substr(value_start);
    if (key == "Name")
      entry.name = value;
    else if (key == "Exec")
      entry.exec = value;
    else if (key == "TryExec")
      entry.try_exec = value;
    else if (key == "StartupWMClass")
      entry.startup_wm_class = value;
    else if (key == "Type")
      entry.application = value == "Application";
    else if (key == "Hidden")
      entry.hidden = value == "true";
  }
  return entry;
}

std::vector<fs::path> programs_of(const Entry& entry) {
  std::vector<fs::path> out;
  for (const std::string* program : {&entry.exec, &entry.try_exec}) {
    if (program->empty()) continue;
    if (std::optional<fs::path> path =
            resolve_program(program == &entry.exec ? exec_program(*program) : *program))
      out.push_back(std::move(*path));
  }
  return out;
}

bool runs(const Entry& entry, const fs::path& executable) {
  return std::find(entry.programs.begin(), entry.programs.end(), executable) !=
         entry.programs.end();
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Every usable application entry, an earlier folder's entry hiding a later one of the same id.
std::vector<Entry> application_entries(const std::vector<fs::path>& folders) {
  std::vector<Entry> entries;
  std::set<std::string> seen;
  for (const fs::path& folder : folders) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
      if (it->path().extension() != ".desktop") continue;
      const std::string id = fs::relative(it->path(), folder, error).generic_string();
      if (!seen.insert(id).second) continue;
      Entry entry = read_entry(it->path());
      if (!entry.application || entry.hidden || entry.name.empty()) continue;
      entry.id = it->path().stem().string();
      entry.programs = programs_of(entry);
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

// On a desktop with hundreds of entries, reading them all costs more than reading the selection,
// so they are read again only when a folder changed: adding, removing or replacing an entry
// (as installers and editors do) changes its folder's time. File times are coarse, so a folder
// changed in the last moments may change again within the same time: it is read every time.
std::shared_ptr<const std::vector<Entry>> known_application_entries(
    const std::vector<fs::path>& folders) {
  struct Known {
    std::vector<fs::path> folders;
    std::vector<fs::file_time_type> times;
    std::shared_ptr<const std::vector<Entry>> entries;
  };
  static std::mutex mutex;
  static Known known;
  constexpr std::chrono::seconds kSettled{2};
  const fs::file_time_type now = fs::file_time_type::clock::now();
  std::vector<fs::file_time_type> times;
  bool settled = true;
  for (const fs::path& folder : folders) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(folder, error);
    times.push_back(error ? fs::file_time_type::min() : time);
    if (!error && time > now - kSettled) settled = false;
  }
  std::lock_guard lock(mutex);
  if (settled && known.entries && known.folders == folders && known.times == times)
    return known.entries;
  auto entries = std::make_shared<const std::vector<Entry>>(application_entries(folders));
  if (settled) known = {folders, std::move(times), entries};
  return entries;
}

}  // namespace

std::vector<fs::path> desktop_entry_folders() {
  std::vector<fs::path> out;
  std::string data_home = env("XDG_DATA_HOME");
  if (data_home.empty() && !env("HOME").empty()) data_home = env("HOME") + "/.local/share";
  if (!data_home.empty()) out.push_back(fs::path(data_home) / "applications");
  std::string data_dirs = env("XDG_DATA_DIRS");
  if (data_dirs.empty()) data_dirs = "/usr/local/share:/usr/share";
  for (const std::string& folder : split(data_dirs, ':'))
    out.push_back(fs::path(folder) / "applications");
  return out;
}

std::optional<std::string> application_name(const WindowClass& window, const fs::path& executable,
                                            const std::vector<fs::path>& folders) {
  if (executable.empty() || !executable.has_filename()) return std::nullopt;
  const std::shared_ptr<const std::vector<Entry>> known = known_application_entries(folders);
  const std::vector<Entry>& entries = *known;
  const auto is_window = [&](std::string_view text, bool ignore_case) {
    for (const std::string* own : {&window.name, &window.instance}) {
      if (own->empty()) continue;
      if (ignore_case ? same_ignoring_case(text, *own) : text == *own) return true;
    }
    return false;
  };
  for (const Entry& entry : entries) {
    if (!entry.startup_wm_class.empty() && is_window(entry.startup_wm_class, false))
      return utf8::make_valid(entry.name);
  }
  for (const Entry& entry : entries) {
    if (is_window(entry.id, true)) return utf8::make_valid(entry.name);
  }
  const fs::path target = canonical_or_same(executable);
  for (const Entry& entry : entries) {
    if (runs(entry, target)) return utf8::make_valid(entry.name);
  }
  const std::string stem = executable.filename().stem().string();
  if (stem.empty()) return std::nullopt;
  return utf8::make_valid(stem);
}

std::optional<std::string> application_name_of_process(int pid, const WindowClass& window) {
  if (pid <= 0) return std::nullopt;
  std::error_code error;
  fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error || exe.empty()) return std::nullopt;
  // A program replaced on disk while it runs reads as "path (deleted)".
  std::string text = exe.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (text.size() > kDeleted.size() && text.ends_with(kDeleted)) {
    exe = text.substr(0, text.size() - kDeleted.size());
  }
  return application_name(window, exe, desktop_entry_folders());
}

}  // namespace skrivo::platform

#include "api/script_route.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "util/utf8.hpp"

namespace skrivo {
namespace {

struct Range {
  char32_t first;
  char32_t last;
};

struct ScriptClass {
  std::string_view name;
  std::vector<Range> ranges;
};

// In the card's order; Latin is the letters of the Latin blocks.
const std::vector<ScriptClass>& script_classes() {
  static const std::vector<ScriptClass> classes = {
      {"hangul", {{0x1100, 0x11ff}, {0x3130, 0x318f}, {0xac00, 0xd7af}}},
      {"kana", {{0x3040, 0x309f}, {0x30a0, 0x30ff}}},
      {"han", {{0x3400, 0x4dbf}, {0x4e00, 0x9fff}, {0xf900, 0xfaff}}},
      {"arabic", {{0x0600, 0x06ff}, {0x0750, 0x077f}, {0xfb50, 0xfdff}, {0xfe70, 0xfeff}}},
      {"hebrew", {{0x0590, 0x05ff}}},
      {"cyrillic", {{0x0400, 0x052f}}},
      {"greek", {{0x0370, 0x03ff}, {0x1f00, 0x1fff}}},
      {"armenian", {{0x0530, 0x058f}}},
      {"georgian", {{0x10a0, 0x10ff}, {0x1c90, 0x1cbf}}},
      {"devanagari", {{0x0900, 0x097f}}},
      {"bengali", {{0x0980, 0x09ff}}},
      {"gurmukhi", {{0x0a00, 0x0a7f}}},
      {"gujarati", {{0x0a80, 0x0aff}}},
      {"tamil", {{0x0b80, 0x0bff}}},
      {"telugu", {{0x0c00, 0x0c7f}}},
      {"kannada", {{0x0c80, 0x0cff}}},
      {"malayalam", {{0x0d00, 0x0d7f}}},
      {"sinhala", {{0x0d80, 0x0dff}}},
      {"thai", {{0x0e00, 0x0e7f}}},
      {"lao", {{0x0e80, 0x0eff}}},
      {"khmer", {{0x1780, 0x17ff}}},
      {"myanmar", {{0x1000, 0x109f}}},
      {"ethiopic", {{0x1200, 0x137f}}},
      {"latin",
       {{'A', 'Z'},
        {'a', 'z'},
        {0xaa, 0xaa},
        {0xba, 0xba},
        {0xc0, 0xd6},
        {0xd8, 0xf6},
        {0xf8, 0x24f},
        {0x250, 0x2af},
        {0x1e00, 0x1eff},
        {0x2c60, 0x2c7f},
        {0xa720, 0xa7ff},
        {0xab30, 0xab6f},
        {0xff21, 0xff3a},
        {0xff41, 0xff5a}}},
  };
  return classes;
}

const std::vector<std::pair<std::string_view, std::vector<std::string_view>>>& language_scripts() {
  static const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> table = {
      {"cyrillic", {"ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tg"}},
      {"arabic", {"ar", "fa", "ur", "ps", "ku"}},
      {"hebrew", {"he"}},
      {"greek", {"el"}},
      {"armenian", {"hy"}},
      {"georgian", {"ka"}},
      {"devanagari", {"hi", "mr", "ne"}},
      {"bengali", {"bn"}},
      {"gurmukhi", {"pa"}},
      {"gujarati", {"gu"}},
      {"tamil", {"ta"}},
      {"telugu", {"te"}},
      {"kannada", {"kn"}},
      {"malayalam", {"ml"}},
      {"sinhala", {"si"}},
      {"thai", {"th"}},
      {"lao", {"lo"}},
      {"khmer", {"km"}},
      {"myanmar", {"my"}},
      {"ethiopic", {"am"}},
      {"han", {"zh"}},
      {"kana", {"ja"}},
      {"hangul", {"ko"}},
  };
  return table;
}

std::string_view language_of(const Json& notebook) {
  if (!notebook.is_object()) return {};
  auto lang = notebook.find("targetLang");
  return lang != notebook.end() && lang->is_string()
             ? std::string_view(lang->get_ref<const std::string&>())
             : std::string_view();
}

std::optional<std::string> id_of(const Json& notebook) {
  if (!notebook.is_object()) return std::nullopt;
  auto id = notebook.find("id");
  if (id == notebook.end() || !id->is_string()) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace

std::string_view detect_script(std::string_view text) {
  const std::vector<char32_t> code_points = utf8::decode(text);
  for (const ScriptClass& script : script_classes()) {
    for (char32_t cp : code_points) {
      for (const Range& range : script.ranges) {
        if (cp >= range.first && cp <= range.last) return script.name;
      }
    }
  }
  return "unknown";
}

std::string_view script_of_language(std::string_view code) {
  std::string base;
  for (char c : code) {
    if (c == '-' || c == '_') break;
    base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  for (const auto& [script, codes] : language_scripts()) {
    if (std::find(codes.begin(), codes.end(), base) != codes.end()) return script;
  }
  return "latin";
}

std::optional<std::string> route_by_script(std::string_view headword,
                                           const std::optional<std::string>& chosen_id,
                                           const std::vector<Json>& notebooks) {
  const Json* chosen = nullptr;
  for (const Json& notebook : notebooks) {
    if (chosen_id && id_of(notebook) == chosen_id) chosen = &notebook;
  }
  const std::string_view script = detect_script(headword);
  if (!chosen) return std::nullopt;
  if (script == "unknown" || script_of_language(language_of(*chosen)) == script)
    return id_of(*chosen);
  std::vector<const Json*> matching;
  for (const Json& notebook : notebooks) {
    if (script_of_language(language_of(notebook)) == script) matching.push_back(&notebook);
  }
  if (matching.size() == 1) return id_of(*matching.front());
  if (matching.empty()) return std::nullopt;
  return id_of(*chosen);
}

}  // namespace skrivo

#include "api/notebooks.hpp"

namespace skrivo {

std::vector<Json> notebook_list(const Json& answer) {
  const Json* list = nullptr;
  if (answer.is_array()) {
    list = &answer;
  } else if (answer.is_object()) {
    auto items = answer.find("items");
    if (items != answer.end() && items->is_array()) list = &*items;
  }
  if (!list) return {};
  return std::vector<Json>(list->begin(), list->end());
}

std::optional<std::string> choose_notebook(const std::vector<Json>& notebooks,
                                           const std::optional<std::string>& stored_id) {
  const auto id_of = [](const Json& notebook) -> const Json* {
    if (!notebook.is_object()) return nullptr;
    auto id = notebook.find("id");
    return id != notebook.end() && id->is_string() ? &*id : nullptr;
  };
  if (stored_id) {
    for (const Json& notebook : notebooks) {
      const Json* id = id_of(notebook);
      if (id && id->get_ref<const std::string&>() == *stored_id) return *stored_id;
    }
  }
  const Json* chosen = nullptr;
  for (const Json& notebook : notebooks) {
    if (!notebook.is_object()) continue;
    auto is_default = notebook.find("isDefault");
    if (is_default != notebook.end() && is_default->is_boolean() && is_default->get<bool>()) {
      chosen = &notebook;
      break;
    }
  }
  if (!chosen && !notebooks.empty()) chosen = &notebooks.front();
  if (!chosen) return std::nullopt;
  const Json* id = id_of(*chosen);
  if (!id) return std::nullopt;
  return id->get<std::string>();
}

}  // namespace skrivo

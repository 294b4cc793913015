#include "dbus_menu_layout.hpp"

#include <algorithm>

namespace skrivo::linux_platform {
namespace {

// Every property an item has; hosts take absent ones at their defaults, but some draw an item
// only when "visible" and "enabled" are said outright.
std::vector<MenuProperty> all_properties(int id) {
  if (id == kMenuRoot) return {{"children-display", std::string("submenu")}};
  const TrayMenuEntry* entry = tray_menu_entry(id);
  if (!entry) return {};
  if (entry->separator()) return {{"type", std::string("separator")}, {"visible", true}};
  return {{"label", std::string(entry->label)}, {"enabled", true}, {"visible", true}};
}

std::vector<MenuProperty> named_properties(int id, std::span<const std::string> names) {
  std::vector<MenuProperty> properties = all_properties(id);
  if (names.empty()) return properties;
  std::erase_if(properties, [&](const MenuProperty& property) {
    return std::find(names.begin(), names.end(), property.name) == names.end();
  });
  return properties;
}

std::vector<int> children_of(int id) {
  std::vector<int> children;
  if (id != kMenuRoot) return children;
  for (const TrayMenuEntry& entry : tray_menu()) children.push_back(entry.id);
  return children;
}

MenuNode node(int id, int depth, std::span<const std::string> names) {
  MenuNode made{id, named_properties(id, names), {}};
  if (depth == 0) return made;
  for (int child : children_of(id))
    made.children.push_back(node(child, depth < 0 ? depth : depth - 1, names));
  return made;
}

}  // namespace

bool menu_has_item(int id) {
  return id == kMenuRoot || tray_menu_entry(id) != nullptr;
}

std::optional<MenuNode> menu_layout(int parent, int depth, std::span<const std::string> names) {
  if (!menu_has_item(parent)) return std::nullopt;
  return node(parent, depth, names);
}

std::vector<MenuNode> menu_group_properties(std::span<const int> ids,
                                            std::span<const std::string> names) {
  std::vector<MenuNode> found;
  if (ids.empty()) {
    for (const TrayMenuEntry& entry : tray_menu())
      found.push_back({entry.id, named_properties(entry.id, names), {}});
    return found;
  }
  for (int id : ids) {
    if (menu_has_item(id)) found.push_back({id, named_properties(id, names), {}});
  }
  return found;
}

std::optional<MenuValue> menu_property(int id, std::string_view name) {
  for (MenuProperty& property : all_properties(id)) {
    if (property.name == name) return std::move(property.value);
  }
  return std::nullopt;
}

std::optional<TrayCommand> menu_click_command(int id, std::string_view event) {
  const TrayMenuEntry* entry = tray_menu_entry(id);
  if (!entry || event != "clicked") return std::nullopt;
  return entry->command;
}

}  // namespace skrivo::linux_platform

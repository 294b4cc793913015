#pragma once
// The tray menu as a dbusmenu host asks for it: the item tree, each item's properties and what a
// click on an item does. Pure data work; the D-Bus object turns it into GVariants.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tray/tray_menu.hpp"

namespace skrivo::linux_platform {

// The menu never changes while the program runs.
inline constexpr unsigned kMenuRevision = 1;
// The id dbusmenu gives the menu itself, whose children are the entries.
inline constexpr int kMenuRoot = 0;

using MenuValue = std::variant<std::string, bool>;

struct MenuProperty {
  std::string name;
  MenuValue value;
  friend bool operator==(const MenuProperty&, const MenuProperty&) = default;
};

struct MenuNode {
  int id = kMenuRoot;
  std::vector<MenuProperty> properties;
  std::vector<MenuNode> children;
  friend bool operator==(const MenuNode&, const MenuNode&) = default;
};

// The root or an entry of the tray menu.
bool menu_has_item(int id);

// GetLayout: the item `parent` with its children down `depth` levels (0: the item alone, a
// negative depth: all of them), each with the properties named (none named: all it has).
// Nothing for an id that names no item.
std::optional<MenuNode> menu_layout(int parent, int depth, std::span<const std::string> names);

// GetGroupProperties: the items asked for that exist, in the order asked (none asked: every
// entry), without children.
std::vector<MenuNode> menu_group_properties(std::span<const int> ids,
                                            std::span<const std::string> names);

// GetProperty: nothing when the item or the property does not exist.
std::optional<MenuValue> menu_property(int id, std::string_view name);

// Event: the command a "clicked" on this item runs; nothing for other events, the separator and
// the root.
std::optional<TrayCommand> menu_click_command(int id, std::string_view event);

}  // namespace skrivo::linux_platform

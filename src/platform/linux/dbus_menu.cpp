#include "dbus_menu.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbus/dbus_menu_xml.hpp"
#include "dbus_menu_layout.hpp"

namespace skrivo::linux_platform {
namespace {

constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// More ids or names than any host asks for in one call are refused outright.
constexpr gsize kLargestList = 256;

void invalid_args(GDBusMethodInvocation* invocation, const std::string& why) {
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                             why.c_str());
}

GVariant* menu_value_variant(const MenuValue& value) {
  return std::holds_alternative<bool>(value)
             ? g_variant_new_boolean(std::get<bool>(value))
             : g_variant_new_string(std::get<std::string>(value).c_str());
}

GVariant* properties_variant(const std::vector<MenuProperty>& properties) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const MenuProperty& property : properties) {
    g_variant_builder_add(&builder, "{sv}", property.name.c_str(),
                          menu_value_variant(property.value));
  }
  return g_variant_builder_end(&builder);
}

GVariant* node_variant(const MenuNode& node) {
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  for (const MenuNode& child : node.children)
    g_variant_builder_add(&children, "v", node_variant(child));
  return g_variant_new("(i@a{sv}@av)", node.id, properties_variant(node.properties),
                       g_variant_builder_end(&children));
}

// The strings of an "as" argument; false when there are more than any host sends.
bool read_names(GVariant* array, std::vector<std::string>& names) {
  if (g_variant_n_children(array) > kLargestList) return false;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const gchar* name = nullptr;
  while (g_variant_iter_next(&iter, "&s", &name)) names.emplace_back(name);
  return true;
}

// The ids of an "ai" argument; false when there are more than any host sends.
bool read_ids(GVariant* array, std::vector<int>& ids) {
  gsize count = 0;
  const auto* values =
      static_cast<const gint32*>(g_variant_get_fixed_array(array, &count, sizeof(gint32)));
  if (count > kLargestList) return false;
  ids.assign(values, values + count);
  return true;
}

}  // namespace

DbusMenu::DbusMenu(GDBusConnection* connection, std::function<void(TrayCommand)> command)
    : command_(std::move(command)),
      connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      cancellable_(g_cancellable_new()) {}

std::unique_ptr<DbusMenu> DbusMenu::export_on(GDBusConnection* connection, const char* path,
                                              std::function<void(TrayCommand)> command,
                                              GError** error) {
  static const GDBusInterfaceVTable vtable = [] {
    GDBusInterfaceVTable made{};
    made.method_call = &on_method;
    made.get_property = &on_get_property;
    return made;
  }();
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kDbusMenuXml, error);
  if (!node) return nullptr;
  std::unique_ptr<DbusMenu> menu(new DbusMenu(connection, std::move(command)));
  // The connection keeps its own reference to the interface description.
  menu->object_ = g_dbus_connection_register_object(
      connection, path, g_dbus_node_info_lookup_interface(node, kMenuInterface), &vtable,
      menu.get(), nullptr, error);
  if (!menu->object_) return nullptr;
  return menu;
}

DbusMenu::~DbusMenu() {
  g_cancellable_cancel(cancellable_);
  if (object_) g_dbus_connection_unregister_object(connection_, object_);
  g_clear_object(&cancellable_);
  g_clear_object(&connection_);
}

void DbusMenu::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                         const gchar* method, GVariant* parameters,
                         GDBusMethodInvocation* invocation, gpointer data) {
  const Method* found = find_method(method);
  if (!found) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  (static_cast<DbusMenu*>(data)->*found->run)(parameters, invocation);
}

GVariant* DbusMenu::on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                    const gchar* property, GError** error, gpointer) {
  using Read = GVariant* (*)();
  static constexpr std::pair<std::string_view, Read> kProperties[] = {
      {"Version", [] { return g_variant_new_uint32(3); }},
      {"TextDirection", [] { return g_variant_new_string("ltr"); }},
      {"Status", [] { return g_variant_new_string("normal"); }},
      {"IconThemePath", [] { return g_variant_new_strv(nullptr, 0); }},
  };
  for (const auto& [name, read] : kProperties) {
    if (name == property) return read();
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

const DbusMenu::Method* DbusMenu::find_method(std::string_view name) {
  static constexpr Method kMethods[] = {
      {"GetLayout", &DbusMenu::get_layout},
      {"GetGroupProperties", &DbusMenu::get_group_properties},
      {"GetProperty", &DbusMenu::get_property},
      {"Event", &DbusMenu::event},
      {"EventGroup", &DbusMenu::event_group},
      {"AboutToShow", &DbusMenu::about_to_show},
      {"AboutToShowGroup", &DbusMenu::about_to_show_group},
  };
  return find_named(kMethods, name);
}

void DbusMenu::get_layout(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 parent = 0;
  gint32 depth = 0;
  g_autoptr(GVariant) names_variant = nullptr;
  g_variant_get(parameters, "(ii@as)", &parent, &depth, &names_variant);
  std::vector<std::string> names;
  if (!read_names(names_variant, names)) return invalid_args(invocation, "too many property names");
  const auto layout = menu_layout(parent, depth, names);
  if (!layout) return invalid_args(invocation, "no menu item " + std::to_string(parent));
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(u@(ia{sv}av))", kMenuRevision, node_variant(*layout)));
}

void DbusMenu::get_group_properties(GVariant* parameters, GDBusMethodInvocation* invocation) {
  g_autoptr(GVariant) ids_variant = nullptr;
  g_autoptr(GVariant) names_variant = nullptr;
  g_variant_get(parameters, "(@ai@as)", &ids_variant, &names_variant);
  std::vector<int> ids;
  std::vector<std::string> names;
  if (!read_ids(ids_variant, ids) || !read_names(names_variant, names))
    return invalid_args(invocation, "too many ids or property names");
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
  for (const MenuNode& node : menu_group_properties(ids, names)) {
    g_variant_builder_add(&builder, "(i@a{sv})", node.id, properties_variant(node.properties));
  }
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&builder)));
}

void DbusMenu::get_property(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 id = 0;
  const gchar* property = nullptr;
  g_variant_get(parameters, "(i&s)", &id, &property);
  const auto value = menu_property(id, property);
  if (!value) return invalid_args(invocation, "no such menu item or property");
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(v)", menu_value_variant(*value)));
}

void DbusMenu::event(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 id = 0;
  const gchar* event_id = nullptr;
  g_variant_get(parameters, "(i&s@vu)", &id, &event_id, nullptr, nullptr);
  if (!menu_has_item(id)) return invalid_args(invocation, "no menu item " + std::to_string(id));
  const auto command = menu_click_command(id, event_id);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (command) run_later(*command);
}

void DbusMenu::event_group(GVariant* parameters, GDBusMethodInvocation* invocation) {
  g_autoptr(GVariant) events = g_variant_get_child_value(parameters, 0);
  const gsize count = g_variant_n_children(events);
  if (count > kLargestList) return invalid_args(invocation, "too many events");
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  std::vector<TrayCommand> commands;
  gsize failed = 0;
  for (gsize index = 0; index < count; ++index) {
    gint32 id = 0;
    const gchar* event_id = nullptr;
    g_variant_get_child(events, index, "(i&s@vu)", &id, &event_id, nullptr, nullptr);
    if (!menu_has_item(id)) {
      g_variant_builder_add(&errors, "i", id);
      ++failed;
    } else if (const auto command = menu_click_command(id, event_id)) {
      commands.push_back(*command);
    }
  }
  // As the protocol has it: when no event names an item, the whole call fails.
  if (count > 0 && failed == count) {
    g_variant_builder_clear(&errors);
    return invalid_args(invocation, "no event names a menu item");
  }
  g_dbus_method_invocation_return_value(invocation,
                                        g_variant_new("(@ai)", g_variant_builder_end(&errors)));
  for (TrayCommand command : commands) run_later(command);
}

void DbusMenu::about_to_show(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 id = 0;
  g_variant_get(parameters, "(i)", &id);
  if (!menu_has_item(id)) return invalid_args(invocation, "no menu item " + std::to_string(id));
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
}

void DbusMenu::about_to_show_group(GVariant* parameters, GDBusMethodInvocation* invocation) {
  g_autoptr(GVariant) ids_variant = nullptr;
  g_variant_get(parameters, "(@ai)", &ids_variant);
  std::vector<int> ids;
  if (!read_ids(ids_variant, ids)) return invalid_args(invocation, "too many ids");
  GVariantBuilder errors;
  g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
  for (int id : ids) {
    if (!menu_has_item(id)) g_variant_builder_add(&errors, "i", id);
  }
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                g_variant_builder_end(&errors)));
}

void DbusMenu::run_later(TrayCommand command) {
  // Runs after the reply has left: "Quit Skrivo" ends the process, and its caller still hears back.
  struct Later {
    Later(DbusMenu* menu, TrayCommand run, GCancellable* until)
        : self(menu), command(run), cancellable(G_CANCELLABLE(g_object_ref(until))) {}
    ~Later() { g_object_unref(cancellable); }
    Later(const Later&) = delete;
    Later& operator=(const Later&) = delete;
    DbusMenu* self;
    TrayCommand command;
    GCancellable* cancellable;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        const Later* later = static_cast<const Later*>(data);
        if (g_cancellable_is_cancelled(later->cancellable)) return G_SOURCE_REMOVE;
        DbusMenu* self = later->self;
        g_dbus_connection_flush_sync(self->connection_, nullptr, nullptr);
        if (self->command_) self->command_(later->command);
        return G_SOURCE_REMOVE;
      },
      new Later(this, command, cancellable_),
      [](gpointer data) { delete static_cast<Later*>(data); });
}

}  // namespace skrivo::linux_platform

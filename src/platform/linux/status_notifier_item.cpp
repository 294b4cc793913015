#include "status_notifier_item.hpp"

#include <cstring>
#include <utility>

#include "dbus/dbus_menu_xml.hpp"
#include "dbus/status_notifier_item_xml.hpp"
#include "dbus_menu_layout.hpp"
#include "trace.hpp"

namespace skrivo::linux_platform {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kIdentifier = "app.skrivo.desktop";
constexpr const char* kTitle = "Skrivo";
// A watcher that has not answered by then is taken to have refused, and the XEmbed icon shows.
constexpr gint kCallTimeoutMs = 5000;
// More ids or names than any host asks for in one call are refused outright.
constexpr gsize kLargestList = 256;

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

void invalid_args(GDBusMethodInvocation* invocation, const std::string& why) {
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                             why.c_str());
}

GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

GVariant* menu_value_variant(const MenuValue& value) {
  return std::holds_alternative<bool>(value) ? g_variant_new_boolean(std::get<bool>(value))
                                             : g_variant_new_string(std::get<std::string>(value).c_str());
}

GVariant* properties_variant(const std::vector<MenuProperty>& properties) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
  for (const MenuProperty& property : properties) {
    g_variant_builder_add(&builder, "{sv}", property.name.c_str(), menu_value_variant(property.value));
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

struct StatusNotifierItem::Call {
  StatusNotifierItem* self;
  unsigned generation;
};

StatusNotifierItem::StatusNotifierItem(std::vector<IconPixmap> pixmaps, StatusNotifierEvents events)
    : events_(std::move(events)) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const IconPixmap& pixmap : pixmaps) {
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1);
    g_variant_builder_add(&builder, "(ii@ay)", pixmap.width, pixmap.height, bytes);
  }
  pixmaps_ = g_variant_ref_sink(g_variant_builder_end(&builder));
  item_interface_ = g_dbus_node_info_new_for_xml(kStatusNotifierItemXml, nullptr);
  menu_interface_ = g_dbus_node_info_new_for_xml(kDbusMenuXml, nullptr);
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &on_bus, this);
}

StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_);
  if (watch_) g_bus_unwatch_name(watch_);
  if (connection_) {
    if (host_signals_) g_dbus_connection_signal_unsubscribe(connection_, host_signals_);
    if (item_object_) g_dbus_connection_unregister_object(connection_, item_object_);
    if (menu_object_) g_dbus_connection_unregister_object(connection_, menu_object_);
    g_object_unref(connection_);
  }
  g_object_unref(cancellable_);
  if (item_interface_) g_dbus_node_info_unref(item_interface_);
  if (menu_interface_) g_dbus_node_info_unref(menu_interface_);
  g_variant_unref(pixmaps_);
}

void StatusNotifierItem::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  if (cancelled(error)) {
    g_error_free(error);
    return;
  }
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (!connection) {
    SKRIVO_TRACE("no session bus for the tray: %s", error->message);
    g_error_free(error);
    self->no_watcher();
    return;
  }
  self->use_bus(connection);
}

void StatusNotifierItem::use_bus(GDBusConnection* connection) {
  connection_ = connection;
  static const GDBusInterfaceVTable vtable = [] {
    GDBusInterfaceVTable made{};
    made.method_call = &on_method;
    made.get_property = &on_get_property;
    return made;
  }();
  GError* error = nullptr;
  GDBusInterfaceInfo* item =
      item_interface_ ? g_dbus_node_info_lookup_interface(item_interface_, kItemInterface) : nullptr;
  GDBusInterfaceInfo* menu =
      menu_interface_ ? g_dbus_node_info_lookup_interface(menu_interface_, kMenuInterface) : nullptr;
  if (item && menu) {
    item_object_ = g_dbus_connection_register_object(connection_, kItemPath, item, &vtable, this,
                                                     nullptr, &error);
    if (item_object_) {
      menu_object_ = g_dbus_connection_register_object(connection_, kMenuPath, menu, &vtable, this,
                                                       nullptr, &error);
    }
  }
  if (!item_object_ || !menu_object_) {
    SKRIVO_TRACE("tray item not exported: %s", error ? error->message : "no interface description");
    if (error) g_error_free(error);
    no_watcher();
    return;
  }
  host_signals_ = g_dbus_connection_signal_subscribe(
      connection_, kWatcherName, kWatcherName, nullptr, kWatcherPath, nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE, &on_host_signal, this, nullptr);
  watch_ =
      g_bus_watch_name_on_connection(connection_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &on_watcher_appeared, &on_watcher_vanished, this, nullptr);
}

void StatusNotifierItem::no_watcher() {
  ++generation_;
  watcher_owner_.clear();
  change(WatcherState{true, false, std::nullopt, ItemRegistration::none});
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner,
                                             gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  ++self->generation_;
  self->watcher_owner_ = owner;
  SKRIVO_TRACE("status notifier watcher appeared");
  self->change(WatcherState{true, true, std::nullopt, ItemRegistration::pending});
  // Registered by the unique name: the watcher then finds the item at the usual path.
  g_dbus_connection_call(self->connection_, owner, kWatcherPath, kWatcherName,
                         "RegisterStatusNotifierItem",
                         g_variant_new("(s)", g_dbus_connection_get_unique_name(self->connection_)),
                         G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                         self->cancellable_, &on_registered, new Call{self, self->generation_});
  self->read_host_registered();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (!self->watcher_owner_.empty()) SKRIVO_TRACE("status notifier watcher vanished");
  self->no_watcher();
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply) g_variant_unref(reply);
  if (cancelled(error)) {
    g_error_free(error);
    return;
  }
  StatusNotifierItem* self = call->self;
  if (call->generation != self->generation_) {
    if (error) g_error_free(error);
    return;
  }
  if (error) {
    SKRIVO_TRACE("tray item refused: %s", error->message);
    g_error_free(error);
  }
  WatcherState next = self->state_;
  next.registration = reply ? ItemRegistration::accepted : ItemRegistration::refused;
  self->change(next);
}

void StatusNotifierItem::read_host_registered() {
  g_dbus_connection_call(connection_, watcher_owner_.c_str(), kWatcherPath,
                         "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                         G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                         cancellable_, &on_host_property, new Call{this, generation_});
}

void StatusNotifierItem::on_host_property(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Call> call(static_cast<Call*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) {
    g_error_free(error);
    return;
  }
  if (error) g_error_free(error);
  StatusNotifierItem* self = call->self;
  if (call->generation != self->generation_) {
    if (reply) g_variant_unref(reply);
    return;
  }
  // A watcher without the property, or with one of another type, cannot tell: it is trusted.
  std::optional<bool> registered;
  if (reply) {
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
      registered = g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
  }
  WatcherState next = self->state_;
  next.host_registered = registered;
  self->change(next);
}

void StatusNotifierItem::on_host_signal(GDBusConnection*, const gchar* sender, const gchar*,
                                        const gchar*, const gchar* signal, GVariant*,
                                        gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (self->watcher_owner_.empty() || !sender || self->watcher_owner_ != sender) return;
  if (std::strcmp(signal, "StatusNotifierHostRegistered") == 0 ||
      std::strcmp(signal, "StatusNotifierHostUnregistered") == 0) {
    self->read_host_registered();
  }
}

void StatusNotifierItem::change(const WatcherState& next) {
  const TrayWay before = tray_way(state_);
  const bool was_in_tray = item_in_tray(state_);
  state_ = next;
  const TrayWay now = tray_way(state_);
  if (now != before) {
    SKRIVO_TRACE("tray through %s", now == TrayWay::status_notifier ? "the status notifier watcher"
                                    : now == TrayWay::xembed        ? "XEmbed"
                                                                    : "nothing yet");
    if (events_.way_changed) events_.way_changed(now);
  }
  if (!was_in_tray && item_in_tray(state_)) {
    SKRIVO_TRACE("tray item registered");
    if (events_.in_tray) events_.in_tray();
  }
}

void StatusNotifierItem::on_method(GDBusConnection*, const gchar*, const gchar*,
                                   const gchar* interface, const gchar* method,
                                   GVariant* parameters, GDBusMethodInvocation* invocation,
                                   gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (std::strcmp(interface, kItemInterface) == 0) {
    self->item_method(method, parameters, invocation);
  } else {
    self->menu_method(method, parameters, invocation);
  }
}

void StatusNotifierItem::item_method(const gchar* method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation) {
  // GDBus has checked the arguments' types against the description; any point is taken, and
  // the click rules decide what to make of it.
  const bool activate = std::strcmp(method, "Activate") == 0;
  const bool context_menu = std::strcmp(method, "ContextMenu") == 0;
  gint32 x = 0;
  gint32 y = 0;
  if (activate || context_menu) g_variant_get(parameters, "(ii)", &x, &y);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (activate && events_.activate) events_.activate(x, y);
  if (context_menu && events_.context_menu) events_.context_menu(x, y);
}

void StatusNotifierItem::menu_method(const gchar* method, GVariant* parameters,
                                     GDBusMethodInvocation* invocation) {
  const std::string name = method;
  if (name == "GetLayout") {
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* names_variant = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names_variant);
    std::vector<std::string> names;
    const bool read = read_names(names_variant, names);
    g_variant_unref(names_variant);
    if (!read) return invalid_args(invocation, "too many property names");
    const auto layout = menu_layout(parent, depth, names);
    if (!layout) return invalid_args(invocation, "no menu item " + std::to_string(parent));
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", kMenuRevision, node_variant(*layout)));
  } else if (name == "GetGroupProperties") {
    GVariant* ids_variant = nullptr;
    GVariant* names_variant = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids_variant, &names_variant);
    std::vector<int> ids;
    std::vector<std::string> names;
    const bool read = read_ids(ids_variant, ids) && read_names(names_variant, names);
    g_variant_unref(ids_variant);
    g_variant_unref(names_variant);
    if (!read) return invalid_args(invocation, "too many ids or property names");
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(ia{sv})"));
    for (const MenuNode& node : menu_group_properties(ids, names)) {
      g_variant_builder_add(&builder, "(i@a{sv})", node.id, properties_variant(node.properties));
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&builder)));
  } else if (name == "GetProperty") {
    gint32 id = 0;
    const gchar* property = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &property);
    const auto value = menu_property(id, property);
    if (!value) return invalid_args(invocation, "no such menu item or property");
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", menu_value_variant(*value)));
  } else if (name == "Event") {
    gint32 id = 0;
    const gchar* event = nullptr;
    g_variant_get(parameters, "(i&s@vu)", &id, &event, nullptr, nullptr);
    if (!menu_has_item(id)) return invalid_args(invocation, "no menu item " + std::to_string(id));
    const auto command = menu_click_command(id, event);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (command) run_later(*command);
  } else if (name == "EventGroup") {
    GVariant* events = g_variant_get_child_value(parameters, 0);
    const gsize count = g_variant_n_children(events);
    if (count > kLargestList) {
      g_variant_unref(events);
      return invalid_args(invocation, "too many events");
    }
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    std::vector<TrayCommand> commands;
    gsize failed = 0;
    for (gsize index = 0; index < count; ++index) {
      gint32 id = 0;
      const gchar* event = nullptr;
      g_variant_get_child(events, index, "(i&s@vu)", &id, &event, nullptr, nullptr);
      if (!menu_has_item(id)) {
        g_variant_builder_add(&errors, "i", id);
        ++failed;
      } else if (const auto command = menu_click_command(id, event)) {
        commands.push_back(*command);
      }
    }
    g_variant_unref(events);
    // As the protocol has it: when no event names an item, the whole call fails.
    if (count > 0 && failed == count) {
      g_variant_builder_clear(&errors);
      return invalid_args(invocation, "no event names a menu item");
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    for (TrayCommand command : commands) run_later(command);
  } else if (name == "AboutToShow") {
    gint32 id = 0;
    g_variant_get(parameters, "(i)", &id);
    if (!menu_has_item(id)) return invalid_args(invocation, "no menu item " + std::to_string(id));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (name == "AboutToShowGroup") {
    GVariant* ids_variant = nullptr;
    g_variant_get(parameters, "(@ai)", &ids_variant);
    std::vector<int> ids;
    const bool read = read_ids(ids_variant, ids);
    g_variant_unref(ids_variant);
    if (!read) return invalid_args(invocation, "too many ids");
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    for (int id : ids) {
      if (!menu_has_item(id)) g_variant_builder_add(&errors, "i", id);
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_builder_end(&errors)));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

void StatusNotifierItem::run_later(TrayCommand command) {
  // Runs after the reply has left: "Quit Skrivo" ends the process, and its caller still hears back.
  struct Later {
    StatusNotifierItem* self;
    TrayCommand command;
    GCancellable* cancellable;
  };
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        const Later* later = static_cast<const Later*>(data);
        if (g_cancellable_is_cancelled(later->cancellable)) return G_SOURCE_REMOVE;
        StatusNotifierItem* self = later->self;
        g_dbus_connection_flush_sync(self->connection_, nullptr, nullptr);
        if (self->events_.command) self->events_.command(later->command);
        return G_SOURCE_REMOVE;
      },
      new Later{this, command, G_CANCELLABLE(g_object_ref(cancellable_))},
      [](gpointer data) {
        const Later* later = static_cast<const Later*>(data);
        g_object_unref(later->cancellable);
        delete later;
      });
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar* interface, const gchar* property,
                                              GError** error, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string name = property;
  if (std::strcmp(interface, kMenuInterface) == 0) {
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    if (name == "IconThemePath") return g_variant_new_strv(nullptr, 0);
  } else {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id" || name == "IconName") return g_variant_new_string(kIdentifier);
    if (name == "Title") return g_variant_new_string(kTitle);
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return g_variant_ref(self->pixmaps_);
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return empty_pixmaps();
    if (name == "IconThemePath" || name == "OverlayIconName" || name == "AttentionIconName" ||
        name == "AttentionMovieName") {
      return g_variant_new_string("");
    }
    if (name == "ToolTip") return g_variant_new("(s@a(iiay)ss)", "", empty_pixmaps(), kTitle, "");
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

}  // namespace skrivo::linux_platform

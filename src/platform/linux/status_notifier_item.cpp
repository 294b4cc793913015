#include "status_notifier_item.hpp"

#include <cstring>
#include <string_view>
#include <utility>

#include "app/build_config.hpp"
#include "dbus/status_notifier_item_xml.hpp"
#include "trace.hpp"

namespace skrivo::linux_platform {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
// A watcher that has not answered by then is taken to have refused, and the XEmbed icon shows.
constexpr gint kCallTimeoutMs = 5000;

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

GVariant* string_variant(std::string_view text) {
  return g_variant_new_take_string(g_strndup(text.data(), text.size()));
}

GVariant* empty_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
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
  cancellable_ = g_cancellable_new();
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, &on_bus, this);
}

StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_);
  if (watch_) g_bus_unwatch_name(watch_);
  if (connection_) {
    if (host_signals_) g_dbus_connection_signal_unsubscribe(connection_, host_signals_);
    if (item_object_) g_dbus_connection_unregister_object(connection_, item_object_);
    menu_.reset();
  }
  g_clear_object(&connection_);
  g_clear_object(&cancellable_);
  g_clear_pointer(&pixmaps_, g_variant_unref);
}

void StatusNotifierItem::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) connection = g_bus_get_finish(result, &error);
  if (cancelled(error)) return;
  auto* self = static_cast<StatusNotifierItem*>(data);
  if (!connection) {
    SKRIVO_TRACE("no session bus for the tray: %s", error->message);
    self->no_watcher();
    return;
  }
  self->use_bus(static_cast<GDBusConnection*>(g_steal_pointer(&connection)));
}

void StatusNotifierItem::use_bus(GDBusConnection* connection) {
  connection_ = connection;
  static const GDBusInterfaceVTable vtable = [] {
    GDBusInterfaceVTable made{};
    made.method_call = &on_method;
    made.get_property = &on_get_property;
    return made;
  }();
  g_autoptr(GError) error = nullptr;
  // The connection keeps its own reference to the interface description.
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kStatusNotifierItemXml, &error);
  if (node) {
    item_object_ = g_dbus_connection_register_object(
        connection_, kItemPath, g_dbus_node_info_lookup_interface(node, kItemInterface), &vtable,
        this, nullptr, &error);
    if (item_object_) {
      menu_ = DbusMenu::export_on(
          connection_, kMenuPath,
          [this](TrayCommand command) {
            if (events_.command) events_.command(command);
          },
          &error);
    }
  }
  if (!item_object_ || !menu_) {
    SKRIVO_TRACE("tray item not exported: %s", error->message);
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
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  StatusNotifierItem* self = call->self;
  if (call->generation != self->generation_) return;
  if (error) SKRIVO_TRACE("tray item refused: %s", error->message);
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
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply =
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (cancelled(error)) return;
  StatusNotifierItem* self = call->self;
  if (call->generation != self->generation_) return;
  // A watcher without the property, or with one of another type, cannot tell: it is trusted.
  std::optional<bool> registered;
  if (reply) {
    g_autoptr(GVariant) value = nullptr;
    g_variant_get(reply, "(v)", &value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN))
      registered = g_variant_get_boolean(value);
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

void StatusNotifierItem::on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* method, GVariant* parameters,
                                   GDBusMethodInvocation* invocation, gpointer data) {
  const Method* found = find_method(method);
  if (!found) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  (static_cast<StatusNotifierItem*>(data)->*found->run)(parameters, invocation);
}

const StatusNotifierItem::Method* StatusNotifierItem::find_method(std::string_view name) {
  static constexpr Method kMethods[] = {
      {"Activate", &StatusNotifierItem::activate},
      {"ContextMenu", &StatusNotifierItem::context_menu},
      {"SecondaryActivate", &StatusNotifierItem::ignore},
      {"Scroll", &StatusNotifierItem::ignore},
  };
  return find_named(kMethods, name);
}

// GDBus has checked the arguments' types against the description; any point is taken, and the
// click rules decide what to make of it.
void StatusNotifierItem::activate(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (events_.activate) events_.activate(x, y);
}

void StatusNotifierItem::context_menu(GVariant* parameters, GDBusMethodInvocation* invocation) {
  gint32 x = 0;
  gint32 y = 0;
  g_variant_get(parameters, "(ii)", &x, &y);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (events_.context_menu) events_.context_menu(x, y);
}

void StatusNotifierItem::ignore(GVariant*, GDBusMethodInvocation* invocation) {
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* StatusNotifierItem::on_get_property(GDBusConnection*, const gchar*, const gchar*,
                                              const gchar*, const gchar* property, GError** error,
                                              gpointer data) {
  using Read = GVariant* (*)(const StatusNotifierItem&);
  using Item = const StatusNotifierItem&;
  static constexpr std::pair<std::string_view, Read> kProperties[] = {
      {"Category", [](Item) { return g_variant_new_string("ApplicationStatus"); }},
      {"Id", [](Item) { return string_variant(kIdentifier); }},
      {"Title", [](Item) { return string_variant(kProductName); }},
      {"Status", [](Item) { return g_variant_new_string("Active"); }},
      {"WindowId", [](Item) { return g_variant_new_int32(0); }},
      {"IconThemePath", [](Item) { return g_variant_new_string(""); }},
      {"IconName", [](Item) { return string_variant(kIdentifier); }},
      {"IconPixmap", [](Item item) { return g_variant_ref(item.pixmaps_); }},
      {"OverlayIconName", [](Item) { return g_variant_new_string(""); }},
      {"OverlayIconPixmap", [](Item) { return empty_pixmaps(); }},
      {"AttentionIconName", [](Item) { return g_variant_new_string(""); }},
      {"AttentionIconPixmap", [](Item) { return empty_pixmaps(); }},
      {"AttentionMovieName", [](Item) { return g_variant_new_string(""); }},
      {"ToolTip",
       [](Item) {
         return g_variant_new("(s@a(iiay)@ss)", "", empty_pixmaps(), string_variant(kProductName),
                              "");
       }},
      {"ItemIsMenu", [](Item) { return g_variant_new_boolean(FALSE); }},
      {"Menu", [](Item) { return g_variant_new_object_path(kMenuPath); }},
  };
  for (const auto& [name, read] : kProperties) {
    if (name == property) return read(*static_cast<const StatusNotifierItem*>(data));
  }
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
  return nullptr;
}

}  // namespace skrivo::linux_platform

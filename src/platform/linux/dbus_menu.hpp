#pragma once
// The tray menu as a com.canonical.dbusmenu object: a status notifier host reads the menu from it
// and sends the clicks on its entries back. What the menu holds is dbus_menu_layout's.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string_view>

#include "dbus_method_table.hpp"
#include "tray/tray_menu.hpp"

namespace skrivo::linux_platform {

class DbusMenu {
 public:
  // Exported at `path` on `connection`; nothing, with `error` set, when that fails. A clicked
  // entry's command runs on the main thread once the click's reply has left.
  static std::unique_ptr<DbusMenu> export_on(GDBusConnection* connection, const char* path,
                                             std::function<void(TrayCommand)> command,
                                             GError** error);
  // Withdrawn from the bus; commands not yet run are dropped.
  ~DbusMenu();
  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

 private:
  DbusMenu(GDBusConnection* connection, std::function<void(TrayCommand)> command);

  static void on_method(GDBusConnection* connection, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                   const gchar* path, const gchar* interface, const gchar* property,
                                   GError** error, gpointer data);

  using Method = DbusMethod<DbusMenu>;
  static const Method* find_method(std::string_view name);
  void get_layout(GVariant* parameters, GDBusMethodInvocation* invocation);
  void get_group_properties(GVariant* parameters, GDBusMethodInvocation* invocation);
  void get_property(GVariant* parameters, GDBusMethodInvocation* invocation);
  void event(GVariant* parameters, GDBusMethodInvocation* invocation);
  void event_group(GVariant* parameters, GDBusMethodInvocation* invocation);
  void about_to_show(GVariant* parameters, GDBusMethodInvocation* invocation);
  void about_to_show_group(GVariant* parameters, GDBusMethodInvocation* invocation);
  void run_later(TrayCommand command);

  std::function<void(TrayCommand)> command_;
  GDBusConnection* connection_ = nullptr;
  GCancellable* cancellable_ = nullptr;  // cancelled when the menu goes, for its pending commands
  guint object_ = 0;
};

}  // namespace skrivo::linux_platform

#pragma once
// The tray icon as a StatusNotifierItem with its menu over dbusmenu (DbusMenu), offered to
// whichever status notifier watcher owns its name on the session bus, and offered again to a new
// one.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dbus_method_table.hpp"
#include "dbus_menu.hpp"
#include "icon_pixmap.hpp"
#include "tray/tray_menu.hpp"
#include "tray_host_choice.hpp"

namespace skrivo::linux_platform {

struct StatusNotifierEvents {
  std::function<void(int x, int y)> activate;      // a left click, at the host's point
  std::function<void(int x, int y)> context_menu;  // a host that draws no menu itself
  std::function<void(TrayCommand)> command;        // a menu entry was clicked
  std::function<void(TrayWay)> way_changed;
  std::function<void()> in_tray;  // a watcher took the item
};

class StatusNotifierItem {
 public:
  // Starts at once and answers through `events` on the main thread. The way stays undecided
  // until the session bus tells whether a watcher is there; without a session bus it is XEmbed.
  StatusNotifierItem(std::vector<IconPixmap> pixmaps, StatusNotifierEvents events);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  TrayWay way() const { return tray_way(state_); }

 private:
  struct Call;

  static void on_bus(GObject* source, GAsyncResult* result, gpointer data);
  static void on_watcher_appeared(GDBusConnection* connection, const gchar* name,
                                  const gchar* owner, gpointer data);
  static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer data);
  static void on_registered(GObject* source, GAsyncResult* result, gpointer data);
  static void on_host_property(GObject* source, GAsyncResult* result, gpointer data);
  static void on_host_signal(GDBusConnection* connection, const gchar* sender, const gchar* path,
                             const gchar* interface, const gchar* signal, GVariant* parameters,
                             gpointer data);
  static void on_method(GDBusConnection* connection, const gchar* sender, const gchar* path,
                        const gchar* interface, const gchar* method, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer data);
  static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                   const gchar* path, const gchar* interface, const gchar* property,
                                   GError** error, gpointer data);

  // Takes over the reference to `connection`.
  void use_bus(GDBusConnection* connection);
  void no_watcher();
  void read_host_registered();
  void change(const WatcherState& next);
  using Method = DbusMethod<StatusNotifierItem>;
  static const Method* find_method(std::string_view name);
  void activate(GVariant* parameters, GDBusMethodInvocation* invocation);
  void context_menu(GVariant* parameters, GDBusMethodInvocation* invocation);
  void ignore(GVariant* parameters, GDBusMethodInvocation* invocation);

  StatusNotifierEvents events_;
  GVariant* pixmaps_ = nullptr;  // a(iiay), built once
  GCancellable* cancellable_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  guint item_object_ = 0;
  guint watch_ = 0;
  guint host_signals_ = 0;
  std::unique_ptr<DbusMenu> menu_;
  std::string watcher_owner_;
  // Answers meant for a watcher that has gone since are dropped.
  unsigned generation_ = 0;
  WatcherState state_;
};

}  // namespace skrivo::linux_platform

#!/usr/bin/python3
"""A status notifier watcher, with a host of its own, for the end-to-end suite.

Owns org.kde.StatusNotifierWatcher on the session bus and takes items as a desktop's watcher
does: by bus name (the item at /StatusNotifierItem) or by object path (on the caller's
connection). Forgets an item whose connection goes. Prints "ready" once it owns the name, and
"registered ITEM" for each item it takes.

Usage: status_notifier_watcher.py [--no-host]
With --no-host it starts with no host; a line "host" on standard input registers one then.
"""

import os
import sys
import threading

from gi.repository import Gio, GLib

INTERFACE = "org.kde.StatusNotifierWatcher"
PATH = "/StatusNotifierWatcher"
XML = f"""<node><interface name="{INTERFACE}">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg name="service" type="s"/></signal>
  <signal name="StatusNotifierItemUnregistered"><arg name="service" type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = {}  # "NAME/PATH" -> the watch on NAME
hosts = []


def emit(signal, parameters=None):
    bus.emit_signal(None, PATH, INTERFACE, signal, parameters)


def forget(item):
    Gio.bus_unwatch_name(items.pop(item))
    emit("StatusNotifierItemUnregistered", GLib.Variant("(s)", (item,)))
    print("unregistered", item, flush=True)


def register_item(sender, service):
    name, path = (sender, service) if service.startswith("/") else (service, "/StatusNotifierItem")
    item = name + path
    if item not in items:
        items[item] = Gio.bus_watch_name_on_connection(bus, name, Gio.BusNameWatcherFlags.NONE, None,
                                                        lambda *_: item in items and forget(item))
    emit("StatusNotifierItemRegistered", GLib.Variant("(s)", (item,)))
    print("registered", item, flush=True)


def add_host(name):
    if name not in hosts:
        hosts.append(name)
        emit("StatusNotifierHostRegistered")
        print("host", name, flush=True)


def on_method(connection, sender, path, interface, method, parameters, invocation):
    (service,) = parameters.unpack()
    if method == "RegisterStatusNotifierItem":
        register_item(sender, service)
    else:
        add_host(service)
    invocation.return_value(None)


def on_property(connection, sender, path, interface, name):
    if name == "RegisteredStatusNotifierItems":
        return GLib.Variant("as", list(items))
    if name == "IsStatusNotifierHostRegistered":
        return GLib.Variant("b", bool(hosts))
    return GLib.Variant("i", 0)


def read_commands():
    for line in sys.stdin:
        if line.strip() == "host":
            GLib.idle_add(lambda: add_host(f"org.kde.StatusNotifierHost-{os.getpid()}") and False)


def main():
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]
    bus.register_object(PATH, info, on_method, on_property, None)
    if "--no-host" not in sys.argv:
        hosts.append(f"org.kde.StatusNotifierHost-{os.getpid()}")
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(bus, INTERFACE, Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print("ready", flush=True), lambda *_: loop.quit())
    threading.Thread(target=read_commands, daemon=True).start()
    loop.run()


if __name__ == "__main__":
    main()

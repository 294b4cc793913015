#!/usr/bin/python3
"""End-to-end suite: the tray as a status notifier item.

The headless desktop of desktop_suite.py without its XEmbed tray host, and a status notifier
watcher with a host of its own (status_notifier_watcher.py) on the private session bus. The suite
acts as the host would: it reads the item's properties, activates it at a point and clicks its
menu entries through dbusmenu.

Usage: status_notifier_suite.py BUILD_DIR [NAME_PART ...]
"""

import os
import subprocess
import sys
import time

try:
    from gi.repository import Gio, GLib
except ImportError:  # a Python of its own comes first on the path; Debian's has the bindings
    if sys.executable != "/usr/bin/python3":
        os.execv("/usr/bin/python3", ["/usr/bin/python3", *sys.argv])
    raise

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop_suite  # noqa: E402  (reads BUILD_DIR from the command line as this suite does)
from desktop_suite import Cases, Desktop, Program, wait_for  # noqa: E402

WATCHER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "status_notifier_watcher.py")
ICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../icons/tray.ico")
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"
SIZES = [16, 22, 24, 32, 48, 64]
TRAYER = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "24",
          "--SetDockType", "true", "--SetPartialStrut", "true", "--transparent", "false"]


class Bus:
    """The suite's own connection to the desktop's session bus."""

    def __init__(self, desktop):
        self.connection = Gio.DBusConnection.new_for_address_sync(
            desktop.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

    def call(self, name, path, interface, method, signature=None, arguments=(), reply=None):
        parameters = GLib.Variant(signature, arguments) if signature else None
        answer = self.connection.call_sync(name, path, interface, method, parameters,
                                           GLib.VariantType(reply) if reply else None,
                                           Gio.DBusCallFlags.NONE, 10000, None)
        return answer.unpack() if answer else None

    def get(self, name, path, interface, prop):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "Get", "(ss)", (interface, prop), "(v)")[0]

    def get_all(self, name, path, interface):
        return self.call(name, path, "org.freedesktop.DBus.Properties", "GetAll", "(s)", (interface,), "(a{sv})")[0]

    def has_owner(self, name):
        return self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
                         "(s)", (name,), "(b)")[0]

    def items(self):
        """The items the watcher holds, as (bus name, object path); none while no watcher is there."""
        if not self.has_owner("org.kde.StatusNotifierWatcher"):
            return []
        found = self.get("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                         "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
        return [(item[:item.index("/")], item[item.index("/"):]) for item in found]


class Watcher:
    running = []

    def __init__(self, desktop, host=True):
        # Its standard input stays open for commands, which Desktop.spawn does not allow.
        self.process = subprocess.Popen(["/usr/bin/python3", WATCHER, *([] if host else ["--no-host"])],
                                        env=desktop.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        desktop.processes.append(self.process)
        Watcher.running.append(self)
        assert self.process.stdout.readline().strip() == "ready"

    def add_host(self):
        self.process.stdin.write("host\n")
        self.process.stdin.flush()

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        Watcher.running.remove(self)

    @staticmethod
    def stop_all(bus):
        for watcher in list(Watcher.running):
            watcher.stop()
        wait_for("no watcher on the bus", lambda: not bus.has_owner("org.kde.StatusNotifierWatcher"))


def xembed_icon(desktop):
    """The program's XEmbed icon while a tray host shows it: a small visible window of its name."""
    return [w for w in desktop.visible_windows("^Skrivo$") if w["width"] <= 64 and w["height"] <= 64]


def log_since_start(program):
    with open(program.log_path) as log:
        log.seek(program.log_start)
        return log.read()


def trace_lines(program, text):
    return log_since_start(program).count(text)


def wait_for_item(bus, program, registrations=1):
    """The program's item in the watcher, after its `registrations`-th acceptance in the trace."""
    wait_for("the item's registration in the trace",
             lambda: trace_lines(program, "tray item registered\n") >= registrations, timeout=20)
    return wait_for("the item in the watcher", lambda: bus.items(), timeout=10)[-1]


def wait_ready(desktop, bus, program):
    """Program.wait_ready without the XEmbed icon: the windows, the item, then the pages."""
    wait_for("the program's windows",
             lambda: len(desktop.run("xdotool", "search", "--name", "^Skrivo$", check=False).split()) >= 2,
             timeout=30)
    item = wait_for_item(bus, program)
    wait_for("the three pages", lambda: len(program.loaded_pages()) == 3, timeout=30)
    for window in ("popup", "panel", "settings"):
        program.wait_for_command("state", window)
    return item


def menu_id(bus, item, label):
    """The dbusmenu id of the entry with this label, from the menu the item publishes."""
    name, path = item
    menu_path = bus.get(name, path, ITEM, "Menu")
    _, (_, _, children) = bus.call(name, menu_path, MENU, "GetLayout", "(iias)", (0, -1, []), "(u(ia{sv}av))")
    for child_id, properties, _ in children:
        if properties.get("label") == label:
            return menu_path, child_id
    raise AssertionError(f"no menu entry {label!r} in {children}")


def click_menu(bus, item, label):
    menu_path, entry = menu_id(bus, item, label)
    bus.call(item[0], menu_path, MENU, "Event", "(isvu)", (entry, "clicked", GLib.Variant("s", ""), 0))


def icon_frame_rgba(index, side):
    """Frame `index` of tray.ico as RGBA bytes, decoded by ImageMagick rather than by the program."""
    return subprocess.run(["convert", f"ico:{ICON}[{index}]", "-depth", "8", "rgba:-"], capture_output=True,
                          check=True, timeout=20).stdout[:side * side * 4]


# -- the cases ------------------------------------------------------------------------------------

def registers_with_the_watcher(desktop, bus, program):
    item = wait_ready(desktop, bus, program)
    assert item[1] == "/StatusNotifierItem", item
    found = bus.get_all(*item, ITEM)
    expected = {"Title": "Skrivo", "Id": "app.skrivo.desktop", "Status": "Active", "Category": "ApplicationStatus",
                "IconName": "app.skrivo.desktop", "ItemIsMenu": False}
    assert {key: found.get(key) for key in expected} == expected, found
    assert found["ToolTip"][2] == "Skrivo", found["ToolTip"]
    pixmaps = {width: bytes(data) for width, height, data in found["IconPixmap"] if width == height}
    assert sorted(pixmaps) == SIZES, [p[:2] for p in found["IconPixmap"]]
    for side, data in pixmaps.items():
        assert len(data) == side * side * 4, (side, len(data))
    # The 16-pixel frame is tray.ico's first, unscaled: A, R, G, B for each of its RGBA pixels.
    rgba = icon_frame_rgba(0, 16)
    argb = b"".join(bytes((rgba[i + 3], rgba[i], rgba[i + 1], rgba[i + 2])) for i in range(0, len(rgba), 4))
    assert pixmaps[16] == argb, "the 16-pixel pixmap is not the icon's frame in network byte order"
    menu = bus.get_all(item[0], found["Menu"], MENU)
    assert (menu["Version"], menu["TextDirection"], menu["Status"]) == (3, "ltr", "normal"), menu
    _, (_, _, children) = bus.call(item[0], found["Menu"], MENU, "GetLayout", "(iias)", (0, -1, []), "(u(ia{sv}av))")
    labels = [props.get("label", props.get("type")) for _, props, _ in children]
    assert labels == ["Open Skrivo", "Settings\u2026", "separator", "Quit Skrivo"], labels
    complaints = [line for line in log_since_start(program).splitlines() if "-CRITICAL **" in line or "-WARNING **" in line]
    assert not complaints, f"a start with a watcher printed: {complaints}"


def work_area(desktop):
    values = desktop.run("xprop", "-root", "_NET_WORKAREA").split("=")[-1].split(",")
    return tuple(int(v) for v in values[:4]) if len(values) >= 4 else None


def activate_toggles_the_panel_beside_the_point(desktop, bus, program):
    item = wait_for("the item", bus.items)[-1]
    # A dock along the top, empty (the item is not an XEmbed icon), so that the work area is
    # smaller than the screen: 1920 x 1056 from y = 24.
    dock = desktop.spawn(TRAYER)
    try:
        wait_for("the dock's work area", lambda: work_area(desktop) == (0, 24, 1920, 1056), timeout=15)
        cases = [
            # the point the host tells, the panel's centre x, its top or its bottom edge
            ("on the top dock, at its right end", (1900, 5), 1750, {"top": 24 + 6}),
            ("low in the work area", (1000, 1075), 1000, {"bottom": 1075 - 6}),
            ("at the left edge, high", (3, 100), 170, {"top": 100 + 6}),
        ]
        for name, (x, y), centre, edge in cases:
            bus.call(*item, ITEM, "Activate", "(ii)", (x, y))
            wait_for("the panel", desktop.panel)

            def placed(panel):
                edges = {"top": panel["y"], "bottom": panel["y"] + panel["height"]}
                return (abs(panel["x"] + panel["width"] / 2 - centre) <= 2 and
                        all(abs(edges[key] - value) <= 2 for key, value in edge.items()))
            # Its page asks for a height as it opens; the placement after that is the one to check.
            try:
                panel = wait_for("the panel beside the point", lambda: (lambda p: p if p and placed(p) else None)(
                    desktop.panel()), timeout=5)
            except AssertionError:
                raise AssertionError(f"{name}: the panel is at {desktop.panel()}") from None
            assert panel["x"] >= 0 and panel["x"] + panel["width"] <= 1920, (name, panel)
            assert panel["y"] >= 24 and panel["y"] + panel["height"] <= 1080, (name, panel)
            # The rule of 300 ms is about time itself: a click sooner after a change is dropped.
            time.sleep(0.4)
            bus.call(*item, ITEM, "Activate", "(ii)", (x, y))
            wait_for("the panel to close", lambda: desktop.panel() is None)
            time.sleep(0.4)
    finally:
        dock.terminate()
        dock.wait(timeout=10)


def open_skrivo_from_the_menu(desktop, bus, program):
    item = wait_for("the item", bus.items)[-1]
    click_menu(bus, item, "Open Skrivo")
    wait_for("the web app in the browser", desktop.web_app_opened)


def settings_from_the_menu(desktop, bus, program):
    item = wait_for("the item", bus.items)[-1]
    click_menu(bus, item, "Settings\u2026")
    window = wait_for("the settings window", desktop.settings_window)
    desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
    desktop.run("xdotool", "key", "--delay", "0", "alt+F4")
    wait_for("the settings window to hide", lambda: desktop.settings_window() is None)


def the_watcher_goes_and_comes_back(desktop, bus, program):
    Watcher.stop_all(bus)
    wait_for("the fallback to XEmbed", lambda: "tray through XEmbed\n" in log_since_start(program), timeout=10)
    tray = desktop.spawn(TRAYER)
    try:
        wait_for("the icon in the XEmbed tray", lambda: xembed_icon(desktop), timeout=20)
        Watcher(desktop)
        item = wait_for_item(bus, program, registrations=2)
        assert bus.get(*item, ITEM, "Status") == "Active"
        wait_for("the icon to leave the XEmbed tray", lambda: not xembed_icon(desktop), timeout=10)
    finally:
        tray.terminate()
        tray.wait(timeout=10)


def quit_from_the_menu(desktop, bus, program):
    item = wait_for("the item", bus.items)[-1]
    click_menu(bus, item, "Quit Skrivo")  # answered before the program ends
    assert program.process.wait(timeout=15) == 0
    wait_for("the watcher to forget the item", lambda: not bus.items())


def a_watcher_after_the_start(desktop, bus):
    Watcher.stop_all(bus)
    program = Program(desktop)
    try:
        # Neither a watcher nor an XEmbed tray: the program says it falls back, and starts its
        # pages all the same.
        wait_for("the fallback to XEmbed", lambda: "tray through XEmbed\n" in log_since_start(program), timeout=20)
        wait_for("the three pages", lambda: len(program.loaded_pages()) == 3, timeout=30)
        assert "tray item registered" not in log_since_start(program)
        # A watcher without a host takes the item, but the item waits for the host to show it.
        later = Watcher(desktop, host=False)
        wait_for("the item in the watcher", bus.items, timeout=20)
        later.add_host()
        item = wait_for_item(bus, program)
        assert bus.get(*item, ITEM, "Title") == "Skrivo"
        click_menu(bus, item, "Quit Skrivo")
        assert program.process.wait(timeout=15) == 0
    finally:
        if program.process.poll() is None:
            program.process.terminate()


def main():
    desktop = Desktop(tray_host=False)
    bus = Bus(desktop)
    cases = Cases(desktop, "failed-sni-")
    try:
        Watcher(desktop)
        program = Program(desktop)
        cases.run("the item registers with the watcher", registers_with_the_watcher, bus, program)
        cases.run("Activate toggles the panel beside the point", activate_toggles_the_panel_beside_the_point, bus,
                  program)
        cases.run("Open Skrivo from the menu", open_skrivo_from_the_menu, bus, program)
        cases.run("Settings from the menu", settings_from_the_menu, bus, program)
        cases.run("the watcher goes and comes back", the_watcher_goes_and_comes_back, bus, program)
        cases.run("Quit Skrivo from the menu", quit_from_the_menu, bus, program)
        if program.process.poll() is None:
            program.process.terminate()
            program.process.wait(timeout=10)
        cases.run("a watcher that comes after the start", a_watcher_after_the_start, bus)
    finally:
        code = cases.close()
    return code


if __name__ == "__main__":
    desktop_suite.signal.signal(desktop_suite.signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())

#!/usr/bin/python3
"""End-to-end suite: the real program on a headless desktop.

Starts Xvfb, openbox, the trayer tray host, a D-Bus session with an unlocked keyring and the
accessibility bus, the local service and the program, all with a throw-away HOME, and drives
them as a person would: xdotool keys and clicks, a stand-in browser that approves the sign-in.

Usage: desktop_suite.py BUILD_DIR [NAME_PART ...]

With name parts, only the cases whose names contain one of them run, after the first start
(which every case needs).
"""

import functools
import http.server
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import urllib.request

# Found beside this file also when a bench loads the suite from its path.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless_session import HeadlessSession, wait_for  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
ONLY = sys.argv[2:]
PROGRAM = os.path.join(BUILD, "src/platform/linux/skrivo")
FIXTURE = os.path.join(BUILD, "tests/e2e/fixture-reader")
SHOTS = os.path.join(BUILD, "e2e-screenshots")
# The account's Sign out button and the one that confirms it, from the settings window's corner.
SIGN_OUT = (433, 155)
CONFIRM_SIGN_OUT = (347, 155)


class Desktop(HeadlessSession):
    def __init__(self, tray_host=True):
        self.fixtures = []
        env = {k: v for k, v in os.environ.items() if k not in (
            "DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "SKRIVO_API_ORIGIN", "SKRIVO_APP_ORIGIN", "SKRIVO_PAGES")}
        super().__init__(BUILD, tempfile.mkdtemp(prefix="skrivo-e2e-"), "1920x1080x24", env,
                         {"NO_AT_BRIDGE": "0", "GTK_A11Y": "atspi"})
        self._install_browser_and_fixture_entry()
        window_manager_log = os.path.join(self.root, "openbox.log")
        window_manager = self.spawn(["openbox"], stderr=open(window_manager_log, "w"))
        # A loaded machine can take more than a few seconds to start it; one that ended says why.
        wait_for("the window manager", lambda: window_manager.poll() is not None or "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                 subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                                text=True).stdout, timeout=30)
        if window_manager.poll() is not None:
            with open(window_manager_log) as log:
                raise AssertionError(f"the window manager ended: {log.read()[-2000:]}")
        if tray_host:
            self.spawn(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                        "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true",
                        "--transparent", "false"])
            wait_for("the tray host", lambda: self.trayer_windows(), timeout=15)
        self._start_service()
        os.makedirs(SHOTS, exist_ok=True)

    # -- the pieces of the desktop --------------------------------------------------------------
    def _start_session_bus(self):
        super()._start_session_bus()
        keyring = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                                 input="e2e-password", env=self.env, capture_output=True, text=True,
                                 timeout=20)
        for line in keyring.stdout.splitlines():
            if "=" in line:
                key, value = line.split("=", 1)
                self.env[key] = value

    def _install_browser_and_fixture_entry(self):
        applications = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        browser = os.path.join(self.root, "approving-browser")
        with open(browser, "w") as out:
            out.write("#!/usr/bin/python3\n"
                      "import os, sys, urllib.request\n"
                      "with open(sys.argv[0] + '.env', 'a') as log:\n"
                      "    log.write(' '.join(sorted(n for n in os.environ if n.startswith(('JSC_', 'WEBKIT_')))) + '\\n')\n"
                      "with open(sys.argv[0] + '.log', 'a') as log: log.write(sys.argv[1] + '\\n')\n"
                      "if '?' in sys.argv[1]:  # a sign-in page: approve it\n"
                      "    urllib.request.urlopen(sys.argv[1] + '&auto=allow', timeout=20).read()\n")
        os.chmod(browser, 0o755)
        with open(os.path.join(applications, "approving-browser.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Approving Browser\n"
                      f"Exec={browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\nx-scheme-handler/http=approving-browser.desktop\n"
                      "x-scheme-handler/https=approving-browser.desktop\n")
        with open(os.path.join(applications, "fixture-reader.desktop"), "w") as out:
            out.write(f"[Desktop Entry]\nType=Application\nName=Fixture Reader\nExec={FIXTURE}\n")
        self.browser_log = browser + ".log"

    def _start_service(self, port="0"):
        self.start_service(port, "--test-control")

    def stop_service(self):
        self.service.terminate()
        self.service.wait(timeout=10)

    def start_service_again(self):
        self._start_service(self.origin.rsplit(":", 1)[-1])

    def close(self):
        self.stop(timeout=5)
        shutil.rmtree(self.root, ignore_errors=True)

    # -- looking and acting -----------------------------------------------------------------------
    def run(self, *argv, check=True):
        return subprocess.run(list(argv), env=self.env, capture_output=True, text=True, timeout=20,
                              check=check).stdout

    def visible_windows(self, name):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        windows = []
        for window in found:
            geometry = self.geometry(window)
            if geometry and not self.shaped_out_of_sight(window):  # a window can go meanwhile
                windows.append(geometry | {"id": window})
        return windows

    def shaped_out_of_sight(self, window):
        """A mapped window with an empty shape: the card waiting for the next press."""
        answer = subprocess.run(["xwininfo", "-shape", "-id", window], env=self.env,
                                capture_output=True, text=True, timeout=10)
        return "Window shape extents:  0x0" in answer.stdout

    def geometry(self, window):
        fields = {}
        answer = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                                capture_output=True, text=True, timeout=10)
        if answer.returncode != 0:
            return None
        for line in answer.stdout.splitlines():
            key, value = line.split("=", 1)
            fields[key] = int(value) if value.lstrip("-").isdigit() else value
        return {"x": fields["X"], "y": fields["Y"], "width": fields["WIDTH"], "height": fields["HEIGHT"]}

    def card(self):
        windows = [w for w in self.visible_windows("^Skrivo$") if w["width"] == 360]
        return windows[0] if windows else None

    def panel(self):
        windows = [w for w in self.visible_windows("^Skrivo$") if w["width"] == 340]
        return windows[0] if windows else None

    def settings_window(self):
        windows = self.visible_windows("^Skrivo Settings$")
        return windows[0] if windows else None

    def screenshot(self, name):
        subprocess.run(["import", "-window", "root", os.path.join(SHOTS, name + ".png")], env=self.env,
                       capture_output=True, timeout=20)

    def control(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.origin + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            text = answer.read()
        return json.loads(text) if text else None

    def requests(self, method, path_part):
        return [r for r in self.control("GET", "/__test/requests")
                if r["method"] == method and path_part in r["path"]]

    def trayer_windows(self):
        return subprocess.run(["xdotool", "search", "--class", "trayer"], env=self.env,
                              capture_output=True, text=True).stdout.split()

    def tray_icon(self):
        # The tray host sits in the top right corner; the icon is its only child. Nothing while
        # the host is between sizes: callers wait for an answer.
        geometries = [g for g in (self.geometry(w) for w in self.trayer_windows()) if g and g["width"] > 1]
        host = max(geometries, key=lambda g: g["x"], default=None)
        if not host:
            return None
        return host["x"] + host["width"] - 12, host["y"] + 12

    def set_clipboard(self, text):
        # xclip stays behind as the owner; it must not hold our pipes open.
        owner = subprocess.Popen(["xclip", "-selection", "clipboard"], env=self.env, stdin=subprocess.PIPE,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        owner.communicate(text.encode(), timeout=10)

    def clipboard(self):
        return subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                              text=True, timeout=10).stdout

    def web_app_opened(self):
        """Whether the stand-in browser was asked for the web app's address."""
        if not os.path.exists(self.browser_log):
            return False
        with open(self.browser_log) as log:
            return self.origin + "/" in log.read().splitlines()

    def tray_menu_shown(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "^skrivo$"], env=self.env,
                               capture_output=True, text=True, timeout=10).stdout.split()
        return any("_NET_WM_WINDOW_TYPE_POPUP_MENU" in self.run("xprop", "-id", window, "_NET_WM_WINDOW_TYPE", check=False)
                   for window in found)

    def keyring_sessions(self):
        """The sessions in the keyring, read as any other program of the user's could."""
        found = subprocess.run(["secret-tool", "search", "--all", "service", "app.skrivo.desktop"], env=self.env,
                               capture_output=True, text=True, timeout=20)
        lines = (found.stdout + found.stderr).splitlines()
        return [json.loads(line.split(" = ", 1)[1]) for line in lines if line.startswith("secret = ")]

    def log(self):
        """The trace and output of every start of the program so far."""
        with open(os.path.join(self.root, "program.log")) as log:
            return log.read()

    def since_last_press(self):
        """The program's trace since its last shortcut press."""
        return self.log().split("shortcut pressed")[-1]

    def capture_of_last_press(self):
        """How the program read the selection at its last shortcut press, from its trace."""
        found = re.findall(r"capture via (\S+),", self.since_last_press())
        return found[0] if found else None

    def tray_clicks(self):
        """What the program made of each click on its tray icon, from its trace."""
        return re.findall(r"tray click: (.+)$", self.log(), re.M)

    def settings_file(self):
        path = os.path.join(self.env["XDG_CONFIG_HOME"], "app.skrivo.desktop", "settings.json")
        with open(path, encoding="utf-8") as file:
            return json.load(file)


class Program:
    def __init__(self, desktop, **extra_env):
        self.desktop = desktop
        self.log_path = os.path.join(desktop.root, "program.log")
        self.log = open(self.log_path, "a")
        self.log_start = self.log.tell()  # this start's lines come after what earlier starts wrote
        env = dict(desktop.env, SKRIVO_TRACE="1", **extra_env)  # commands and page loads, never their content
        self.process = desktop.spawn([PROGRAM], env=env, stdout=self.log, stderr=self.log)

    def wait_ready(self):
        # The panel is made by the start-up step just before the tray icon.
        def panel_made():
            found = subprocess.run(["xdotool", "search", "--name", "^Skrivo$"], env=self.desktop.env,
                                   capture_output=True, text=True).stdout.split()
            return len(found) >= 2
        wait_for("the program's windows", panel_made, timeout=30)
        wait_for("the tray icon", self.desktop.tray_icon, timeout=20)
        # The web engine starts once the icon is up; each page reports its load in the trace.
        wait_for("the three pages", lambda: len(self.loaded_pages()) == 3, timeout=30)
        for window in ("popup", "panel", "settings"):  # each asks for its first state to draw it
            self.wait_for_command("state", window)

    def wait_for_command(self, command, window, timeout=15):
        def seen():
            with open(self.log_path) as log:
                log.seek(self.log_start)
                return f"command {command} from {window}\n" in log.read()
        wait_for(f"{command} from the {window} page", seen, timeout=timeout)

    def trace(self):
        """What this start of the program has written so far."""
        with open(self.log_path) as log:
            log.seek(self.log_start)
            return log.read()

    def wait_for_trace(self, line, timeout=15):
        wait_for(f"'{line}' in the trace", lambda: f"] {line}\n" in self.trace(), timeout=timeout)

    def assert_no_settings_window(self, why):
        """Checks that this start showed no settings window: a start decides it in its set-up and
        shows the window as the pages start, so both are waited for in the trace first; the window
        manager then has a moment to map what it was asked to."""
        self.wait_for_trace("set up")
        self.wait_for_trace("pages starting")
        time.sleep(1.0)
        assert self.desktop.settings_window() is None, why

    def loaded_pages(self):
        with open(self.log_path) as log:
            log.seek(self.log_start)
            return set(re.findall(r"page (skrivo://app/\S+): load event 3", log.read()))

    def quit_from_tray(self):
        x, y = wait_for("the tray icon", self.desktop.tray_icon)
        self.desktop.run("xdotool", "mousemove", str(x), str(y), "click", "3")
        wait_for("the tray menu", self.desktop.tray_menu_shown)
        self.desktop.run("xdotool", "key", "--delay", "0", "Up", "Return")
        return self.process.wait(timeout=15)


def on_accessibility_bus(desktop, pid):
    """True once the process's accessible application is on the accessibility bus and has
    answered a question there, as the program's reader will ask it."""
    def call(*argv):
        return subprocess.run(["gdbus", "call", *argv], env=desktop.env, capture_output=True, text=True,
                              timeout=10).stdout
    found = re.search(r"'([^']+)'", call("--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                                         "--method", "org.a11y.Bus.GetAddress"))
    if not found:
        return False
    bus = ("--address", found.group(1))
    children = call(*bus, "--dest", "org.a11y.atspi.Registry", "--object-path", "/org/a11y/atspi/accessible/root",
                    "--method", "org.a11y.atspi.Accessible.GetChildren")
    for name in re.findall(r"\('(:[0-9.]+)'", children):
        owner = call(*bus, "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                     "--method", "org.freedesktop.DBus.GetConnectionUnixProcessID", name)
        if re.search(rf"\buint32 {pid}\b", owner):
            return "fixture-reader" in call(*bus, "--dest", name, "--object-path", "/org/a11y/atspi/accessible/root",
                                            "--method", "org.freedesktop.DBus.Properties.Get",
                                            "org.a11y.atspi.Accessible", "Name")
    return False


def fixture(desktop, *args, accessible=True):
    for earlier in desktop.fixtures:
        if earlier.poll() is None:
            earlier.terminate()
            earlier.wait(timeout=5)
    env = dict(desktop.env)
    if not accessible:
        env["NO_AT_BRIDGE"] = "1"
    process = desktop.spawn([FIXTURE, *args], env=env, stdout=subprocess.PIPE, text=True)
    desktop.fixtures.append(process)
    assert process.stdout.readline().strip() == "ready"
    # The window manager may unmap and map it again while it frames it: keep what was found.
    window = wait_for("the fixture window", lambda: desktop.visible_windows("^Fixture Reader$"))[0]
    desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
    desktop.run("xdotool", "mousemove", str(window["x"] + 300), str(window["y"] + 100))
    if accessible:
        wait_for("the reader on the accessibility bus", lambda: on_accessibility_bus(desktop, process.pid), timeout=20)
    return process


def press_shortcut_and_wait_for_card(desktop):
    desktop.control("DELETE", "/__test/requests")
    desktop.run("xdotool", "key", "--delay", "0", "ctrl+shift+l")
    return wait_for("the card", desktop.card, timeout=10)


def add_from_card(desktop, headword, shot=None):
    # The local service finishes a card job on its second poll.
    wait_for("the card's lookup", lambda: len(desktop.requests("GET", "/api/v1/ai/jobs/")) >= 2, timeout=10)
    time.sleep(0.6)
    if shot:
        desktop.screenshot(shot)
    desktop.run("xdotool", "key", "--delay", "0", "Return")
    words = wait_for("the added word",
                     lambda: [r for r in desktop.requests("POST", "/words") if headword in r["body"]],
                     timeout=10)
    return json.loads(words[0]["body"])["items"][0]


# -- the cases ------------------------------------------------------------------------------------

def first_start_connect_and_restart(desktop):
    program = Program(desktop)
    program.wait_ready()
    with open(program.log_path) as log:
        log.seek(program.log_start)
        complaints = [line for line in log if "-CRITICAL **" in line or "-WARNING **" in line]
    assert not complaints, f"a normal start printed: {complaints}"
    settings = desktop.settings_file()
    assert settings["shortcut"] == "CommandOrControl+Shift+L" and settings["startOnLogin"] is True
    assert settings["recent"] == [] and settings["notebookId"] is None and len(settings["deviceId"]) == 36
    window = wait_for("the settings window", desktop.settings_window)
    # A development build never adds itself to the login items.
    autostart = os.path.join(desktop.env["XDG_CONFIG_HOME"], "autostart", "app.skrivo.desktop.desktop")
    assert not os.path.exists(autostart)
    desktop.screenshot("settings-signed-out")

    desktop.control("DELETE", "/__test/requests")
    desktop.run("xdotool", "mousemove", str(window["x"] + 400), str(window["y"] + 155), "click", "1")
    wait_for("the token exchange", lambda: desktop.requests("POST", "/auth/desktop/token"), timeout=15)
    exchange = json.loads(desktop.requests("POST", "/auth/desktop/token")[0]["body"])
    assert exchange["device"] == {"platform": "desktop", "deviceId": settings["deviceId"],
                                  "deviceName": "Linux", "appVersion": "0.1.1"}
    # The session goes to the keyring, and nowhere else on disk.
    sessions = wait_for("the session in the keyring", desktop.keyring_sessions, timeout=10)
    assert len(sessions) == 1 and sessions[0]["user"]["email"], sessions
    token = sessions[0]["refreshToken"]
    assert token and token not in json.dumps(desktop.settings_file()), "the refresh token is in the settings file"
    time.sleep(1.0)
    desktop.screenshot("settings-connected")

    assert program.quit_from_tray() == 0
    program = Program(desktop)
    program.wait_ready()
    program.assert_no_settings_window("a connected start opens no window")
    return program


def second_start_shows_settings(desktop, program):
    again = subprocess.run([PROGRAM], env=desktop.env, capture_output=True, timeout=20)
    assert again.returncode == 0
    wait_for("the settings window", desktop.settings_window)
    assert program.process.poll() is None
    settings = desktop.settings_window()
    desktop.run("xdotool", "windowactivate", "--sync", settings["id"], check=False)
    desktop.run("xdotool", "key", "--delay", "0", "alt+F4")
    wait_for("the settings window to hide", lambda: desktop.settings_window() is None)
    assert program.process.poll() is None, "closing the settings window keeps the program running"


def shortcut_through_accessibility_or_primary(desktop, accessible):
    # The accessibility bus is asked under a time limit; on a loaded machine the first question to
    # a freshly started application can miss it (then PRIMARY serves), so it gets a second word.
    attempts = ["serendipity", "atlas"] if accessible else ["cookbooks"]
    for attempt, headword in enumerate(attempts):
        fixture(desktop, "--select", headword, accessible=accessible)
        card = press_shortcut_and_wait_for_card(desktop)
        assert abs(card["x"] - (200 + 300 + 12)) < 80, card  # beside the pointer
        if not accessible:  # nothing else could give the word, but a copy would give it too
            via = wait_for("the capture in the trace", desktop.capture_of_last_press)
            assert via == "primary_selection", via
        word = add_from_card(desktop, headword, "card-" + ("accessibility" if accessible else "primary"))
        assert word["headword"] == headword, word
        assert "Fixture Reader" in word.get("memo", ""), word
        wait_for("the recent list", lambda: any(r["headword"] == headword for r in desktop.settings_file()["recent"]))
        wait_for("the card to close", lambda: desktop.card() is None, timeout=10)
        if not accessible:
            return
        # Only the accessibility interface gives the paragraph, whose sentence becomes the example.
        sentences = [e.get("sentence", "") for m in word.get("meanings", []) for e in m.get("examples", [])]
        if any(headword in s for s in sentences):
            assert word["meanings"][0]["meaning"] not in ("", "\u2014"), word  # the looked-up meaning
            return
        assert attempt + 1 < len(attempts), f"no sentence came with the word: {word}"


def card_near_the_bottom_opens_above_the_pointer(desktop):
    fixture(desktop, "--select", "map", accessible=False)
    desktop.run("xdotool", "mousemove", "700", "1010")
    press_shortcut_and_wait_for_card(desktop)
    # The card changes height as its lookup comes in; each new height keeps the bottom edge 12 px
    # above the pointer once the window has taken it (a move and a resize, one after the other).
    wait_for("the card's lookup", lambda: len(desktop.requests("GET", "/api/v1/ai/jobs/")) >= 2, timeout=10)
    try:
        wait_for("the card's bottom edge above the pointer",
                 lambda: (lambda c: c and abs(c["y"] + c["height"] - (1010 - 12)) <= 2)(desktop.card()), timeout=5)
    except AssertionError as failure:
        raise AssertionError(f"{failure}; the card is at {desktop.card()}") from None
    desktop.run("xdotool", "key", "--delay", "0", "Escape")
    wait_for("the card to close", lambda: desktop.card() is None)


def closing_the_card_keeps_it_for_the_next_press(desktop):
    fixture(desktop, "--select", "map", accessible=False)
    press_shortcut_and_wait_for_card(desktop)
    time.sleep(0.5)
    desktop.run("xdotool", "key", "--delay", "0", "alt+F4")
    wait_for("the card to hide", lambda: desktop.card() is None)
    window = wait_for("the reader", lambda: desktop.visible_windows("^Fixture Reader$"))[0]
    desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
    press_shortcut_and_wait_for_card(desktop)
    wait_for("the lookup", lambda: desktop.requests("POST", "/ai/cards"))
    time.sleep(0.5)
    # The page saw Alt go down before the window manager closed the card: the first key of the
    # next card still reaches it.
    desktop.run("xdotool", "key", "--delay", "0", "Escape")
    wait_for("the card to close by its first key", lambda: desktop.card() is None, timeout=3)


def a_word_in_a_browser(desktop):
    # Debian's Chromium with its default flags: no accessibility tree for us, a launcher script in
    # front of its executable. The word comes from PRIMARY and the app is named as the menu names it.
    page = os.path.join(desktop.root, "page.html")
    with open(page, "w") as out:
        out.write('<!doctype html><body style="margin:0;height:100vh;display:flex;align-items:center;'
                  'justify-content:center"><p style="font:140px sans-serif">atlas</p></body>')
    browser = desktop.spawn(["chromium", "--no-sandbox", "--no-first-run", "--disable-gpu", "--disable-sync",
                             "--disable-background-networking", "--disable-component-update",
                             "--user-data-dir=" + os.path.join(desktop.root, "chromium"),
                             "--window-position=0,0", "--window-size=900,600", "file://" + page])
    try:
        window = wait_for("the browser", lambda: desktop.visible_windows("page.html"), timeout=30)[0]
        time.sleep(2.0)  # the page is drawn
        desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
        middle = (window["x"] + window["width"] // 2, window["y"] + window["height"] // 2 + 40)
        desktop.run("xdotool", "mousemove", str(middle[0]), str(middle[1]), "click", "--repeat", "2", "1")
        wait_for("the selected word", lambda: desktop.run("xclip", "-o", "-selection", "primary", check=False) == "atlas")
        press_shortcut_and_wait_for_card(desktop)
        word = add_from_card(desktop, "atlas")
        assert "Seen in Chromium Web Browser" in word.get("memo", ""), word
        with open(os.path.join(desktop.root, "program.log")) as log:
            assert "capture via primary_selection" in log.read().split("shortcut pressed")[-1]
        wait_for("the card to close", lambda: desktop.card() is None, timeout=10)
    finally:
        browser.terminate()
        browser.wait(timeout=10)


def start_reading_in_browsers(desktop, program):
    """Quits the program, turns "Read sentences in web browsers" on in its settings file and
    starts it again, which asks the browsers at its start. Gives back the program that runs."""
    assert program.quit_from_tray() == 0
    settings_path = os.path.join(desktop.env["XDG_CONFIG_HOME"], "app.skrivo.desktop", "settings.json")
    with open(settings_path, encoding="utf-8") as file:
        settings = json.load(file)
    with open(settings_path, "w", encoding="utf-8") as file:
        json.dump(settings | {"readInBrowsers": True}, file)
    program = Program(desktop)
    program.wait_ready()
    return program


def reading_launcher(desktop, entry, *extra):
    """The command of the program's copy of a browser's launcher, which the desktop's menus use."""
    with open(os.path.join(desktop.env["XDG_DATA_HOME"], "applications", entry)) as file:
        lines = file.read().splitlines()
    assert "X-Skrivo-Reads-Pages=true" in lines, lines
    command = shlex.split(next(line for line in lines if line.startswith("Exec="))[len("Exec="):])
    return [word for word in command if word not in ("%u", "%U")] + list(extra)


def a_word_in_a_web_page_with_its_sentence(desktop, program):
    """With "Read sentences in web browsers" on, the program's own Chromium launcher starts the
    browser with its pages' text on the accessibility bus, and a word there comes with its sentence.
    Gives back the program that runs afterwards."""
    program = start_reading_in_browsers(desktop, program)

    sentence = "The mice had left it alone, and every map was still there."
    page = os.path.join(desktop.root, "reading.html")
    with open(page, "w") as out:
        # The page selects its word itself once it is shown, as a double click would.
        out.write('<!doctype html><title>reading</title><body style="font:28px sans-serif;margin:40px">'
                  '<p id="p">Finding the old atlas in a box of cookbooks was pure serendipity. ' + sentence +
                  '</p><script>addEventListener("load", () => setTimeout(() => {'
                  'const text = document.getElementById("p").firstChild; const at = text.data.indexOf("still");'
                  'const range = document.createRange(); range.setStart(text, at); range.setEnd(text, at + 5);'
                  'getSelection().removeAllRanges(); getSelection().addRange(range); document.title = "selected";'
                  '}, 500));</script>')
    argv = reading_launcher(desktop, "chromium.desktop", "--no-sandbox", "--no-first-run", "--disable-gpu",
                            "--disable-sync", "--disable-background-networking", "--disable-component-update",
                            "--user-data-dir=" + os.path.join(desktop.root, "chromium-reading"),
                            "--window-position=0,0", "--window-size=1000,500", "file://" + page)
    assert "--force-renderer-accessibility=basic" in argv, argv
    browser = desktop.spawn(argv)
    try:
        window = wait_for("the page with its word selected", lambda: desktop.visible_windows("^selected"), timeout=40)[0]
        desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
        desktop.run("xdotool", "mousemove", str(window["x"] + 500), str(window["y"] + 400))
        time.sleep(1.0)
        press_shortcut_and_wait_for_card(desktop)
        via = wait_for("the capture in the trace", desktop.capture_of_last_press)
        assert via == "accessibility", (via, desktop.since_last_press())
        # A word no other case adds: one already in the notebook keeps the card open.
        word = add_from_card(desktop, "still")
        examples = [e.get("sentence") for m in word.get("meanings", []) for e in m.get("examples", [])]
        assert sentence in examples, word
        assert "Seen in Chromium Web Browser" in word.get("memo", ""), word
        wait_for("the card to close", lambda: desktop.card() is None, timeout=10)
    finally:
        browser.terminate()
        browser.wait(timeout=10)
    return program


def shortcut_through_simulated_copy(desktop):
    desktop.set_clipboard("what the user had")
    reader = fixture(desktop, "--select", "mice", "--no-primary", accessible=False)
    press_shortcut_and_wait_for_card(desktop)
    via = wait_for("the capture in the trace", desktop.capture_of_last_press)
    assert via == "clipboard", via
    word = add_from_card(desktop, "mice")
    assert word["headword"] == "mice", word
    reader.terminate()
    restored = desktop.clipboard()
    assert restored == "what the user had", restored


def shortcut_through_accessibility_alone(desktop):
    # Neither PRIMARY nor a copy gives the word: the accessibility bus must, at the first press.
    fixture(desktop, "--select", "alone", "--no-primary", "--no-copy")
    press_shortcut_and_wait_for_card(desktop)
    via = wait_for("the capture in the trace", desktop.capture_of_last_press)
    assert via == "accessibility", via
    # The reader had followed the focus the application gave its text as it started, and had read
    # its selection then.
    assert "accessible selection read ahead\n" in desktop.since_last_press(), desktop.since_last_press()
    word = add_from_card(desktop, "alone")
    assert word["headword"] == "alone", word
    wait_for("the card to close", lambda: desktop.card() is None, timeout=10)


def selection_below_a_focused_frame(desktop):
    # The focus is on a frame without text, as a document viewer's is; the selection and its
    # sentence are in the paragraph below it.
    fixture(desktop, "--select", "left", "--container")
    press_shortcut_and_wait_for_card(desktop)
    via = wait_for("the capture in the trace", desktop.capture_of_last_press)
    assert via == "accessibility", via
    word = add_from_card(desktop, "left")
    assert word["headword"] == "left", word
    sentences = [e.get("sentence", "") for m in word.get("meanings", []) for e in m.get("examples", [])]
    assert any("The mice had left it alone" in s for s in sentences), word
    wait_for("the card to close", lambda: desktop.card() is None, timeout=10)


def a_selection_changed_in_the_application(desktop):
    # A person selects another word in the same window. The reader reads a selection ahead once it
    # has stopped changing, and the waiting card draws it: a press at once reads it then and there,
    # a press after a pause finds it read and drawn. Either way the new word comes, with its
    # sentence, never the one read before.
    fixture(desktop, "--select", "serendipity")
    for keys, headword, pause in ((["ctrl+Home", "shift+ctrl+Right"], "Finding", 0),
                                  (["ctrl+Right", "shift+ctrl+Right"], "old", 1.0)):
        desktop.run("xdotool", "key", "--delay", "0", *keys)
        time.sleep(pause)
        press_shortcut_and_wait_for_card(desktop)
        via = wait_for("the capture in the trace", desktop.capture_of_last_press)
        assert via == "accessibility", via
        if pause:
            assert "accessible selection read ahead\n" in desktop.since_last_press(), desktop.since_last_press()
            # The waiting card had drawn the word already, out of sight.
            before = desktop.log().split("shortcut pressed")[-2]
            assert "card drawn ahead\n" in before, before[-3000:]
        word = add_from_card(desktop, headword)
        assert word["headword"] == headword, word
        sentences = [e.get("sentence", "") for m in word.get("meanings", []) for e in m.get("examples", [])]
        assert any("Finding the old atlas" in s for s in sentences), word
        wait_for("the card to close", lambda: desktop.card() is None, timeout=10)


def password_field_reads_nothing(desktop):
    desktop.set_clipboard("kept safe")
    reader = fixture(desktop, "--password")
    press_shortcut_and_wait_for_card(desktop)
    via = wait_for("the capture in the trace", desktop.capture_of_last_press)
    assert via == "none", via
    # The capture is traced before the card is even told of it. The card asks for a word's lookup
    # as it draws it, and reports its height once it has drawn: only then could a lookup be missing.
    wait_for("the card's page to draw the capture", lambda: "command fit_popup from popup\n" in desktop.since_last_press())
    assert "command lookup from popup\n" not in desktop.since_last_press(), "the card asked for a lookup"
    assert not desktop.requests("POST", "/ai/cards"), "nothing is looked up for a password field"
    desktop.screenshot("card-password")
    assert desktop.clipboard() == "kept safe"
    desktop.run("xdotool", "key", "--delay", "0", "Escape")
    reader.terminate()


def tray_clicks_toggle_the_panel(desktop):
    x, y = wait_for("the tray icon", desktop.tray_icon)
    for _ in range(2):
        desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        wait_for("the panel", desktop.panel)
        time.sleep(0.6)
        # The second click takes the focus from the panel, which hides it; the click itself
        # then does not bring it back.
        clicks = len(desktop.tray_clicks())
        desktop.run("xdotool", "click", "1")
        wait_for("the panel to hide", lambda: desktop.panel() is None)
        made = wait_for("the click in the trace", lambda: desktop.tray_clicks()[clicks:])
        assert made == ["hide the panel"] or made == ["ignored"], made
        time.sleep(0.6)
        assert desktop.panel() is None


def open_skrivo_from_the_tray_menu(desktop):
    x, y = wait_for("the tray icon", desktop.tray_icon)
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "3")
    wait_for("the tray menu", desktop.tray_menu_shown)
    desktop.run("xdotool", "key", "--delay", "50", "Down", "Return")
    wait_for("the web app in the browser", desktop.web_app_opened)
    # The engine settings the program made for itself stay with it.
    with open(desktop.browser_log[:-len(".log")] + ".env") as env:
        assert env.read().splitlines()[-1] == "", "the browser inherited the program's engine settings"


def typed_word_opens_the_card_by_the_tray(desktop):
    x, y = wait_for("the tray icon", desktop.tray_icon)
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    panel = wait_for("the panel", desktop.panel)
    time.sleep(0.5)  # the panel clears and focuses its field when it opens
    assert panel["x"] + panel["width"] >= 1900 - 20 and panel["y"] < 80, panel
    desktop.screenshot("panel")
    desktop.control("DELETE", "/__test/requests")
    desktop.run("xdotool", "type", "--delay", "20", "atlas")
    desktop.run("xdotool", "key", "--delay", "0", "Return")
    card = wait_for("the card", desktop.card)
    assert desktop.panel() is None
    assert card["x"] > 1400 and card["y"] < 200, card  # beside the tray icon
    wait_for("the lookup", lambda: desktop.requests("POST", "/ai/cards"))
    desktop.run("xdotool", "key", "--delay", "0", "Escape")


def a_word_added_offline_reaches_the_service(desktop):
    headword = "mellifluous"
    desktop.stop_service()
    # Typed in the panel, so the card opens by the tray with the word, whatever the selection.
    x, y = wait_for("the tray icon", desktop.tray_icon)
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    wait_for("the panel", desktop.panel)
    time.sleep(0.5)
    desktop.run("xdotool", "type", "--delay", "20", headword)
    desktop.run("xdotool", "key", "--delay", "0", "Return")
    wait_for("the card", desktop.card, timeout=10)
    time.sleep(1.5)  # the lookup finds no service and says the word can still be added
    desktop.run("xdotool", "key", "--delay", "0", "Return")
    kept = wait_for("the kept word", lambda: desktop.settings_file().get("pending"), timeout=10)
    assert [p["word"]["headword"] for p in kept] == [headword], kept
    time.sleep(0.5)
    desktop.screenshot("card-queued")
    wait_for("the card to close", lambda: desktop.card() is None, timeout=10)

    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")
    wait_for("the panel", desktop.panel)
    time.sleep(0.8)
    desktop.screenshot("panel-waiting")

    before_sending = len(desktop.log())
    desktop.start_service_again()
    # The first try again comes 10 s after the failed add; nobody touches anything meanwhile.
    sent = wait_for("the word on the service",
                    lambda: [r for r in desktop.requests("POST", "/words") if headword in r["body"]], timeout=40)
    assert sent[0]["headers"].get("Idempotency-Key") == kept[0]["key"], sent[0]["headers"]
    recent = wait_for("the word in the recent list",
                      lambda: [r for r in desktop.settings_file()["recent"] if r["headword"] == headword], timeout=10)
    assert "pending" not in desktop.settings_file()
    with urllib.request.urlopen(desktop.origin + "/words/" + recent[0]["id"], timeout=10) as page:
        assert headword in page.read().decode(), "the service has no page for the word's id"
    # The panel redraws on the change it is told of: it asks for the recent words again.
    wait_for("the panel's redraw", lambda: "command recent from panel\n" in desktop.log()[before_sending:])
    time.sleep(0.8)
    assert desktop.panel() is not None, "the panel stayed open"
    desktop.screenshot("panel-sent")
    desktop.run("xdotool", "key", "--delay", "0", "Escape")


def web_processes(pid):
    """The engine's page processes below the program's process `pid`."""
    parents = {}
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
        except (ValueError, OSError, IndexError):
            continue
    def below(child):
        while child in parents and child != pid:
            child = parents[child]
        return child == pid
    found = []
    for child in parents:
        try:
            with open(f"/proc/{child}/cmdline", "rb") as cmdline:
                command = cmdline.read().split(b"\0")[0]
        except OSError:
            continue
        if command.endswith(b"WebKitWebProcess") and below(child):
            found.append(child)
    return sorted(found)


PAGES = ("popup", "panel", "settings")


def reloads_of_each_page(trace):
    """How many times the trace says each page loaded again after losing its web process."""
    return {page: trace.count(f"] page {page} reloads after its renderer failed\n") for page in PAGES}


def the_pages_web_process_ends_and_each_page_reloads_once(desktop, program):
    # The three pages share one web process. Once it ends, the trace has each page lose it and
    # load again once, nothing more a few seconds on, and the card still works after.
    processes = web_processes(program.process.pid)
    assert len(processes) == 1, f"one web process for the three pages: {processes}"
    before = len(program.trace())
    os.kill(processes[0], signal.SIGKILL)
    for page in PAGES:
        wait_for(f"the {page} page loaded again",
                 lambda: f"page skrivo://app/{page}.html: load event 3\n" in program.trace()[before:], timeout=20)
    time.sleep(3.0)  # a reload loop would have shown by now
    since = program.trace()[before:]
    ended = re.findall(r"\] page (\w+): its web process (?:crashed|exceeded its memory limit|was ended)\n", since)
    assert sorted(ended) == sorted(PAGES), f"each page told of the end once: {ended}"
    assert reloads_of_each_page(since) == {page: 1 for page in PAGES}, since[-2000:]
    loads = {page: since.count(f"page skrivo://app/{page}.html: load event 3\n") for page in PAGES}
    assert loads == {page: 1 for page in PAGES}, f"each page loaded again once: {loads}"
    assert "the web engine ended" not in since and "given up" not in since, since[-2000:]
    assert program.process.poll() is None
    fixture(desktop, "--select", "box", accessible=False)
    press_shortcut_and_wait_for_card(desktop)
    word = add_from_card(desktop, "box")
    assert word["headword"] == "box", word
    wait_for("the card to close", lambda: desktop.card() is None, timeout=10)


class PagesServerFailingOnce:
    """Stands in for the pages' development server (the program's SKRIVO_PAGES=dev): serves the
    built pages with this run's token, and answers the first request of `page` with a 503."""

    def __init__(self, page, token):
        failing = [f"/{page}"]
        self.failed = []
        outer = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def end_headers(self):
                self.send_header("X-Skrivo-Pages-Token", token)
                super().end_headers()

            def do_GET(self):
                if self.path in failing:
                    failing.remove(self.path)
                    outer.failed.append(self.path)
                    self.send_error(503)
                    return
                super().do_GET()

            def log_message(self, *_):
                pass

        serve = functools.partial(Handler, directory=os.path.join(BUILD, "web/dist"))
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 1420), serve)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def a_page_whose_load_fails_loads_again_alone(desktop):
    # A page's load that fails once is tried again once: that page alone loads again.
    token = os.urandom(16).hex()
    server = PagesServerFailingOnce("panel.html", token)
    try:
        program = Program(desktop, SKRIVO_PAGES="dev", SKRIVO_PAGES_TOKEN=token)
        program.wait_ready()
        time.sleep(2.0)  # a second retry would have shown by now
        trace = program.trace()
        assert server.failed == ["/panel.html"], server.failed
        assert trace.count("] page panel failed to load\n") == 1, trace[-3000:]
        assert trace.count("] page panel loads again after its load failed\n") == 1, trace[-3000:]
        retried = re.findall(r"\] page (\w+) (?:loads again after its load failed|reloads after its renderer failed)\n",
                             trace)
        assert retried == ["panel"], f"only the panel loaded again: {retried}"
        assert program.quit_from_tray() == 0
    finally:
        server.close()


def quit_ends_with_zero(desktop, program):
    assert program.quit_from_tray() == 0


def sign_out_clears_the_keyring(desktop):
    program = Program(desktop)
    program.wait_ready()
    program.assert_no_settings_window("the session from the keyring was not taken up")
    x, y = wait_for("the tray icon", desktop.tray_icon)
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "3")
    wait_for("the tray menu", desktop.tray_menu_shown)
    desktop.run("xdotool", "key", "--delay", "50", "Down", "Down", "Return")
    window = wait_for("the settings window", desktop.settings_window)
    time.sleep(0.8)  # the page draws the account it is told of as the window shows
    desktop.run("xdotool", "mousemove", str(window["x"] + SIGN_OUT[0]), str(window["y"] + SIGN_OUT[1]), "click", "1")
    time.sleep(0.5)  # the row asks for a confirmation
    desktop.run("xdotool", "mousemove", str(window["x"] + CONFIRM_SIGN_OUT[0]),
                str(window["y"] + CONFIRM_SIGN_OUT[1]), "click", "1")
    wait_for("the session to leave the keyring", lambda: not desktop.keyring_sessions(), timeout=10)
    desktop.screenshot("settings-signed-out-again")
    assert program.quit_from_tray() == 0

    program = Program(desktop)
    program.wait_ready()
    wait_for("the settings window of a signed-out start", desktop.settings_window)
    assert program.quit_from_tray() == 0


def shortcut_held_by_another_program(desktop):
    holder = desktop.spawn(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "hold_keys.py"), "l", "k"],
                           stdout=subprocess.PIPE, text=True)
    assert holder.stdout.readline().strip() == "held"
    program = Program(desktop)
    program.wait_ready()  # start-up completes all the same
    # Settings from the tray menu, then record a combination the other program holds.
    x, y = wait_for("the tray icon", desktop.tray_icon)
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "3")
    wait_for("the tray menu", desktop.tray_menu_shown)
    desktop.run("xdotool", "key", "--delay", "50", "Down", "Down", "Return")
    window = wait_for("the settings window", desktop.settings_window)
    time.sleep(0.8)
    desktop.run("xdotool", "mousemove", str(window["x"] + 436), str(window["y"] + 291), "click", "1")
    time.sleep(0.4)
    desktop.run("xdotool", "key", "--delay", "0", "ctrl+shift+k")
    wait_for("the refused shortcut", lambda: "answer taken" in program.trace(), timeout=10)
    time.sleep(0.5)
    desktop.screenshot("settings-shortcut-taken")
    assert desktop.settings_file()["shortcut"] == "CommandOrControl+Shift+L"
    assert program.quit_from_tray() == 0
    holder.terminate()


def panel_beside_the_icon_at_scale_2(desktop):
    program = Program(desktop, GDK_SCALE="2")
    program.wait_ready()
    x, y = wait_for("the tray icon", desktop.tray_icon)
    desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")

    def panel():
        windows = [w for w in desktop.visible_windows("^Skrivo$") if w["width"] == 2 * 340]
        return windows[0] if windows else None
    found = wait_for("the panel", panel)
    time.sleep(0.5)
    found = panel() or found
    desktop.screenshot("panel-scale-2")
    # Beside the icon in the top right corner, not half-way across the screen.
    assert found["x"] + found["width"] >= 1920 - 40 and found["y"] < 160, found
    desktop.run("xdotool", "key", "--delay", "0", "Escape")
    assert program.quit_from_tray() == 0


class Cases:
    """Runs a suite's cases one after the other: each is reported ok or FAILED (with its traceback
    and a screenshot) and the suite goes on. `always` runs whatever ONLY names, as the later cases
    need what it leaves; `after_failure` is called after each failed case."""

    def __init__(self, desktop, screenshot_prefix, always=(), after_failure=None):
        self.desktop = desktop
        self.screenshot_prefix = screenshot_prefix
        self.always = always
        self.after_failure = after_failure
        self.passed = self.failed = 0

    def run(self, name, function, *args):
        if ONLY and function not in self.always and not any(part in name for part in ONLY):
            return None
        try:
            result = function(self.desktop, *args)
            print(f"ok {name}", flush=True)
            self.passed += 1
            return result
        except Exception:  # a failed case is reported and the suite goes on
            print(f"FAILED {name}", flush=True)
            traceback.print_exc()
            self.desktop.screenshot(self.screenshot_prefix + name)
            self.failed += 1
            if self.after_failure:
                self.after_failure()
            return None

    def close(self):
        """Ends the suite: the program's last log lines when a case failed, the desktop closed, the counts."""
        log = os.path.join(self.desktop.root, "program.log")
        if self.failed and os.path.exists(log):
            print("---- program log ----")
            print(open(log).read()[-4000:])
        self.desktop.close()
        print(f"e2e: {self.passed} passed, {self.failed} failed")
        return 1 if self.failed else 0


def main():
    desktop = Desktop()
    started = []  # the program of the first case, once it runs
    told_end = False

    def tell_if_ended():
        # Later cases fail alike once the program has gone: say so once, with its last words.
        nonlocal told_end
        ended = [p for p in started if p.process.poll() is not None]
        if ended and not told_end:
            told_end = True
            print(f"---- the program has ended (exit code {ended[0].process.returncode}); its log then ----")
            with open(ended[0].log_path) as log:
                print(log.read()[-3000:])

    cases = Cases(desktop, "failed-", always=(first_start_connect_and_restart,), after_failure=tell_if_ended)
    case = cases.run
    try:
        program = case("first start, connect, restart", first_start_connect_and_restart)
        if program:
            started.append(program)
            case("second start shows settings", second_start_shows_settings, program)
            case("shortcut through accessibility", shortcut_through_accessibility_or_primary, True)
            case("shortcut through PRIMARY", shortcut_through_accessibility_or_primary, False)
            case("card near the bottom opens above the pointer", card_near_the_bottom_opens_above_the_pointer)
            case("a word in a browser", a_word_in_a_browser)
            case("shortcut through a simulated copy", shortcut_through_simulated_copy)
            case("shortcut through accessibility alone", shortcut_through_accessibility_alone)
            case("selection below a focused frame", selection_below_a_focused_frame)
            case("a selection changed in the application", a_selection_changed_in_the_application)
            case("password field reads nothing", password_field_reads_nothing)
            case("tray clicks toggle the panel", tray_clicks_toggle_the_panel)
            case("Open Skrivo from the tray menu", open_skrivo_from_the_tray_menu)
            case("typed word opens the card by the tray", typed_word_opens_the_card_by_the_tray)
            case("a word added offline reaches the service", a_word_added_offline_reaches_the_service)
            case("Alt+F4 on the card, then a new press", closing_the_card_keeps_it_for_the_next_press)
            case("the pages' web process ends and each page reloads once",
                 the_pages_web_process_ends_and_each_page_reloads_once, program)
            reading = case("a word in a web page, with its sentence", a_word_in_a_web_page_with_its_sentence, program)
            if reading:
                program = reading
                started[:] = [program]
            case("quit ends with exit code 0", quit_ends_with_zero, program)
            started.clear()  # ended on purpose
            case("a page whose load fails once loads again alone", a_page_whose_load_fails_loads_again_alone)
            case("a shortcut held by another program", shortcut_held_by_another_program)
            case("the panel beside the icon at scale 2", panel_beside_the_icon_at_scale_2)
            case("sign out clears the keyring", sign_out_clears_the_keyring)  # the last: it ends the session
        else:
            cases.failed += 22
    finally:
        code = cases.close()
    return code


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())

#!/usr/bin/python3
"""The Debian package, built and used as a user's machine would.

Builds the package of a build tree with CPack, checks its version (a development package's sorts
below the release of the same number), runs lintian over it (errors fail, warnings are shown),
installs it into a throw-away root with dpkg's own database, starts the installed program there on
a headless X display against the local service until its three pages have loaded, then removes
the package and checks that nothing of it is left.

Usage: package_test.py BUILD_DIR
"""

import configparser
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from headless_session import HeadlessSession, wait_for  # noqa: E402

BUILD = os.path.abspath(sys.argv[1])
MULTIARCH = subprocess.run(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"], check=True,
                           capture_output=True, text=True).stdout.strip()
PROGRAM = "/usr/bin/skrivo"
MODULE = f"/usr/lib/{MULTIARCH}/skrivo/libskrivo-page-views.so"
DESKTOP_ENTRY = "/usr/share/applications/app.skrivo.desktop.desktop"
MANUAL = "/usr/share/man/man1/skrivo.1.gz"


def say(text):
    print(f"package test: {text}", flush=True)


def build_package():
    built = subprocess.run(["cmake", "--build", BUILD, "--target", "package"],
                           capture_output=True, text=True)
    if built.returncode != 0:
        print(built.stdout[-4000:], built.stderr[-4000:], sep="\n")
        raise AssertionError("the package did not build")
    found = re.findall(r"^CPack: - package: (\S+\.deb) generated\.$", built.stdout, re.M)
    assert len(found) == 1, f"CPack named {found}"
    return found[0]


def build_settings():
    """The project's version and whether the tree is a development build, from its cache."""
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        entries = dict(re.findall(r"^([A-Za-z_]+):[A-Z]+=(.*)$", cache.read(), re.M))
    return entries["CMAKE_PROJECT_VERSION"], entries["SKRIVO_DEVELOPMENT_BUILD"].upper() in ("ON", "1", "TRUE", "YES")


def sorts_below(version, other):
    return subprocess.run(["dpkg", "--compare-versions", version, "lt", other]).returncode == 0


def check_version(deb):
    """A release package has the project's version; a development package sorts below it, so that
    dpkg takes the release as an upgrade of it rather than as the same package."""
    version = subprocess.run(["dpkg-deb", "--field", deb, "Version"], check=True, capture_output=True,
                             text=True).stdout.strip()
    project, development = build_settings()
    if not development:
        assert version == project, f"the release package's version is {version}; the project is {project}"
        return version
    assert version.startswith(project + "~"), f"the development package's version is {version}; the project is {project}"
    assert sorts_below(version, project), f"the development package's {version} does not sort below the release's {project}"
    return version


def run_lintian(deb):
    checked = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb],
                             capture_output=True, text=True)
    for line in (checked.stdout + checked.stderr).splitlines():
        print(f"  lintian: {line}")
    assert checked.returncode == 0, "lintian reports errors"


class Root:
    """A directory with an empty dpkg database of its own, where packages install as into /."""

    def __init__(self, parent):
        self.path = os.path.join(parent, "root")
        admin = os.path.join(self.path, "var/lib/dpkg")
        for folder in ("info", "updates"):
            os.makedirs(os.path.join(admin, folder))
        for name in ("status", "available"):
            open(os.path.join(admin, name), "w").close()
        self.empty = self.contents()

    def dpkg(self, *args):
        # The root holds no other package, so nothing the package depends on is installed there.
        done = subprocess.run(["dpkg", f"--root={self.path}", "--log=/dev/null", "--force-not-root",
                               "--force-depends", *args], capture_output=True, text=True)
        assert done.returncode == 0, f"dpkg {' '.join(args)} failed: {done.stderr}"
        return done.stdout

    def contents(self):
        found = set()
        for folder, dirs, files in os.walk(self.path):
            for name in dirs + files:
                found.add(os.path.relpath(os.path.join(folder, name), self.path))
        # dpkg's own bookkeeping comes and goes with any package.
        return {p for p in found if not p.startswith(("var/lib/dpkg/", "var/log/"))}

    def file(self, path):
        return os.path.join(self.path, path.lstrip("/"))


class Session(HeadlessSession):
    """The headless session with the local service, without the accessibility bus."""

    def __init__(self, parent):
        env = {k: v for k, v in os.environ.items() if not k.startswith("SKRIVO_")
               and k not in ("DBUS_SESSION_BUS_ADDRESS", "WAYLAND_DISPLAY", "DISPLAY")}
        super().__init__(BUILD, parent, "1280x800x24", env, {"NO_AT_BRIDGE": "1"})
        self.start_service()

    def wm_classes(self, pid):
        """The class part of WM_CLASS of the process's windows, but for a tray icon's embedded
        window, which the tray host shows and a desktop's window list never does."""
        windows = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=self.env,
                                 capture_output=True, text=True).stdout.split()
        classes = set()
        for window in windows:
            props = subprocess.run(["xprop", "-id", window, "WM_CLASS", "_XEMBED_INFO"], env=self.env,
                                   capture_output=True, text=True).stdout
            if "_XEMBED_INFO(" not in props:
                classes.update(re.findall(r'WM_CLASS\(STRING\) = "[^"]*", "([^"]*)"', props))
        return classes


def start_installed_program(root, session, log_path):
    """Runs the installed program until its pages have loaded; answers what it showed."""
    program = root.file(PROGRAM)
    with open(log_path, "w") as log:
        process = session.spawn([program], env=dict(session.env, SKRIVO_TRACE="1"), stdout=log, stderr=log)

    def pages_loaded():
        assert process.poll() is None, f"the program ended with {process.returncode}"
        with open(log_path) as log:
            return len(set(re.findall(r"page (skrivo://app/\S+): load event 3", log.read()))) == 3
    try:
        wait_for("the three pages", pages_loaded, timeout=60, interval=0.1)
        with open(f"/proc/{process.pid}/maps") as maps:
            modules = {line.split()[-1] for line in maps if "libskrivo-page-views" in line}
        classes = session.wm_classes(process.pid)
    except AssertionError:
        with open(log_path) as log:
            print(log.read()[-4000:])
        raise
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=10)
    return modules, classes


def main():
    deb = build_package()
    say(f"built {os.path.relpath(deb)}")
    say(f"its version {check_version(deb)} is right for its build")
    run_lintian(deb)
    say("lintian: no error")

    scratch = tempfile.mkdtemp(prefix="skrivo-package-")
    session = None
    try:
        root = Root(scratch)
        root.dpkg("-i", deb)
        installed = set(root.dpkg("-L", "skrivo").split())
        for path in (PROGRAM, MODULE, DESKTOP_ENTRY, MANUAL):
            assert path in installed, f"{path} is not in the package: {sorted(installed)}"
        assert not os.path.exists(root.file("/usr/bin/libskrivo-page-views.so"))
        say(f"installed into {root.path}")

        session = Session(scratch)
        modules, classes = start_installed_program(root, session, os.path.join(scratch, "program.log"))
        assert modules == {root.file(MODULE)}, f"the page module came from {modules}"
        say(f"{PROGRAM} loaded its three pages with the module from {MODULE}")
        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(root.file(DESKTOP_ENTRY))
        wm_class = entry["Desktop Entry"]["StartupWMClass"]
        assert classes == {wm_class}, f"the windows' WM_CLASS is {classes}; the entry says {wm_class}"
        say(f"its windows' WM_CLASS is {wm_class}, as the desktop entry says")

        root.dpkg("--purge", "skrivo")
        left = root.contents() - root.empty
        assert not left, f"left after removal: {sorted(left)}"
        status = subprocess.run(["dpkg-query", f"--admindir={root.file('/var/lib/dpkg')}", "-W", "skrivo"],
                                capture_output=True, text=True)
        assert status.returncode != 0, f"dpkg still knows the package: {status.stdout}"
        say("removed, nothing left")
    finally:
        if session:
            session.stop(timeout=10)
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    try:
        main()
    except AssertionError as failure:
        say(f"FAILED: {failure}")
        sys.exit(1)
    say("passed")

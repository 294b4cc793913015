"""The headless session the desktop and package suites run the program in: a throw-away home,
Xvfb, a session bus and the local service, every process of it ended with it."""

import os
import subprocess
import time


def wait_for(what, predicate, timeout=10.0, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


class HeadlessSession:
    """`env` is the environment to start from, without the variables of the caller's own session;
    `extra_env` is added to it. The X server and the bus start at once, the service on demand."""

    def __init__(self, build, root, screen, env, extra_env):
        self.service_program = os.path.join(build, "devservice/devservice")
        self.root = root
        self.processes = []
        home = os.path.join(root, "home")
        self.env = dict(env)
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(root, "runtime"),
            "GDK_BACKEND": "x11",
            **extra_env,
        })
        for key in ("HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            os.makedirs(self.env[key], mode=0o700, exist_ok=True)
        self._start_x(screen)
        self._start_session_bus()

    def spawn(self, argv, env=None, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs):
        process = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL, stdout=stdout,
                                   stderr=stderr, **kwargs)
        self.processes.append(process)
        return process

    def _start_x(self, screen):
        read_end, write_end = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp"],
                   pass_fds=(write_end,))
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            self.env["DISPLAY"] = ":" + pipe.readline().strip()

    def _start_session_bus(self):
        bus = self.spawn(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                         stdout=subprocess.PIPE, text=True)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()

    def start_service(self, port="0", *options):
        """The local service, pointed at by SKRIVO_API_ORIGIN and SKRIVO_APP_ORIGIN. Its data lives
        in a file, so that it can be stopped and started again as it was."""
        self.service = self.spawn([self.service_program, "--port", port, *options, "--db",
                                   os.path.join(self.root, "service.sqlite")], stdout=subprocess.PIPE, text=True)
        self.origin = self.service.stdout.readline().strip().rsplit(" ", 1)[-1]
        self.env["SKRIVO_API_ORIGIN"] = self.origin
        self.env["SKRIVO_APP_ORIGIN"] = self.origin

    def stop(self, timeout):
        """Asks every process to end, then kills those that did not within `timeout` seconds."""
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for process in reversed(self.processes):
            try:
                process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

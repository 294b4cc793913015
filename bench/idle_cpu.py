#!/usr/bin/python3
"""Idle CPU of the program, on the same headless desktop as the end-to-end suite.

Connects an account, starts the program again, lets it settle, then sums the CPU time (user and
system) that the program and its web engine processes (the page processes and the network
process) spend over a quiet window, with no word waiting to be sent (no timer runs then), and
then with one word waiting while the service is stopped (the back-off's tries after 10 s and
40 s fall in a 30 s window or just after it).

Usage: bench/idle_cpu.py BUILD_DIR [SECONDS]   (a development build with the program and devservice)
"""

import json
import os
import subprocess
import sys
import time

from desktop_suite_loader import load_suite

BUILD = os.path.abspath(sys.argv[1])
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
suite = load_suite(BUILD)

TICKS = os.sysconf("SC_CLK_TCK")


def descendants(pid):
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    found = [int(c) for c in children]
    for child in list(found):
        found += descendants(child)
    return found


def cpu_seconds(pid):
    try:
        with open(f"/proc/{pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime
    except OSError:
        return 0.0


def name_of(pid):
    try:
        with open(f"/proc/{pid}/comm") as comm:
            return comm.read().strip()
    except OSError:
        return "?"


def measure(program, label):
    processes = [program.process.pid] + descendants(program.process.pid)
    before = {pid: cpu_seconds(pid) for pid in processes}
    time.sleep(SECONDS)
    used = {pid: cpu_seconds(pid) - before[pid] for pid in processes}
    total = sum(used.values())
    parts = ", ".join(f"{name_of(pid)} {used[pid] * 1000:.0f} ms" for pid in processes)
    print(f"idle CPU over {SECONDS:.0f} s, {label}: {total * 1000:.0f} ms "
          f"({total / SECONDS * 100:.2f} % of one core; {parts})", flush=True)


def main():
    desktop = suite.Desktop()
    try:
        program = suite.first_start_connect_and_restart(desktop)
        time.sleep(5)
        measure(program, "no word waiting")

        desktop.stop_service()
        x, y = suite.wait_for("the tray icon", desktop.tray_icon)
        desktop.run("xdotool", "mousemove", str(x), str(y), "click", "1")
        suite.wait_for("the panel", desktop.panel)
        time.sleep(0.5)
        desktop.run("xdotool", "type", "--delay", "20", "mellifluous")
        desktop.run("xdotool", "key", "--delay", "0", "Return")
        suite.wait_for("the card", desktop.card)
        time.sleep(1.5)
        desktop.run("xdotool", "key", "--delay", "0", "Return")
        suite.wait_for("the kept word", lambda: desktop.settings_file().get("pending"))
        suite.wait_for("the card to close", lambda: desktop.card() is None, timeout=6)
        time.sleep(2)
        measure(program, "one word waiting, service stopped")
        program.quit_from_tray()
    finally:
        desktop.close()


if __name__ == "__main__":
    main()

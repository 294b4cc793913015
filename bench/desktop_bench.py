#!/usr/bin/python3
"""Desktop benchmarks of the program, on the same headless desktop as the end-to-end suite.

Prints: start to tray icon embedded (median of several starts), the memory of the program with
its three pages loaded (PSS summed over the program and its web engine processes), and press to
card shown over 20 presses with the card hidden at least 2 s before each, for the accessibility
path, the PRIMARY path and the simulated copy.

Usage: bench/desktop_bench.py BUILD_DIR   (a development build with the program and devservice)
"""

import os
import re
import statistics
import subprocess
import sys
import time

from desktop_suite_loader import load_suite

BUILD = os.path.abspath(sys.argv[1])
suite = load_suite(BUILD)

STAMP = re.compile(r"^\[(\d+)\] (.*)$")


def stamps(log_path, message):
    with open(log_path) as log:
        return [int(m.group(1)) for m in (STAMP.match(line.strip()) for line in log) if m and m.group(2) == message]


def captures(log_path):
    """Each capture's time stamp, how it was read and whether a sentence came with it."""
    found = []
    with open(log_path) as log:
        for line in log:
            m = STAMP.match(line.strip())
            c = m and re.match(r"capture via (\S+), \d+ bytes of text, (\w+) context", m.group(2))
            if c:
                found.append((int(m.group(1)), c.group(1), c.group(2) == "with"))
    return found


def pss_kib(pid):
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout.split()
    found = [int(c) for c in children]
    for child in list(found):
        found += descendants(child)
    return found


def main():
    desktop = suite.Desktop()
    log_path = os.path.join(desktop.root, "program.log")
    try:
        starts = []
        for _ in range(5):
            open(log_path, "w").close()
            spawned = time.monotonic_ns() // 1000
            program = suite.Program(desktop)
            program.wait_ready()
            embedded = stamps(log_path, "tray icon embedded")
            if embedded:
                starts.append((embedded[0] - spawned) / 1000)
            if len(starts) < 5:
                program.quit_from_tray()
        print(f"start to tray icon embedded: median {statistics.median(starts):.0f} ms "
              f"(runs: {', '.join(f'{s:.0f}' for s in starts)}; target 300 ms)")

        time.sleep(3)
        processes = [program.process.pid] + descendants(program.process.pid)
        total = sum(pss_kib(pid) for pid in processes)
        print(f"memory with the three pages loaded: {total / 1024:.0f} MB PSS over {len(processes)} "
              f"processes (target 200 MB)")

        for path, accessible, extra in (("accessibility", True, []), ("PRIMARY", False, []),
                                        ("simulated copy", False, ["--no-primary"])):
            suite.fixture(desktop, "--select", "serendipity", *extra, accessible=accessible)
            latencies = []
            reads = []
            ways = []
            followed_before = len(stamps(log_path, "accessible focus followed"))
            for _ in range(20):
                before = len(stamps(log_path, "card shown"))
                desktop.run("xdotool", "key", "--delay", "0", "ctrl+shift+l")
                suite.wait_for("the card", lambda: len(stamps(log_path, "card shown")) > before, timeout=10)
                pressed = stamps(log_path, "shortcut pressed")[-1]
                shown = stamps(log_path, "card shown")[-1]
                latencies.append((shown - pressed) / 1000)
                read, via, sentence = captures(log_path)[-1]
                reads.append((read - pressed) / 1000)
                ways.append(via + (" with its sentence" if sentence else ""))
                desktop.run("xdotool", "key", "--delay", "0", "Escape")
                time.sleep(2.0)
                window = suite.wait_for("the reader", lambda: desktop.visible_windows("^Fixture Reader$"))[0]
                desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
            print(f"press to card shown, {path} path: median {statistics.median(latencies):.1f} ms, "
                  f"max {max(latencies):.1f} ms over {len(latencies)} presses (target 60 ms)")
            print(f"  press to selection read: median {statistics.median(reads):.1f} ms, max {max(reads):.1f} ms; "
                  + ", ".join(f"{ways.count(w)} {w}" for w in sorted(set(ways)))
                  + f"; the focus followed at {len(stamps(log_path, 'accessible focus followed')) - followed_before}")
    finally:
        desktop.close()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""What a person sees of the card: key press to the word on screen, and frames of the previous word.

On the end-to-end suite's headless desktop (Xvfb 1920x1080, openbox, trayer), with reduced motion
(gtk-enable-animations=0, so the card's designed rise does not count), a connected account and the
fixture reader holding a selected word in front, it presses the shortcut 20 times, 2 s apart,
with the pointer at 600,300, alternating two words. A second process (pixel_watch) reads the
card's word line from the X server about every millisecond and reports each change of its pixels.

For each press it prints nothing; at the end:
- key to word visible: the first time the word line shows this press's word (the pixels it
  settles on), median and max;
- stale: presses in which any frame of the word line showed the previous press's word.

With --bare, the same presses go to bare_card (built from bare_card.cpp): the simplest GTK +
WebKit program that, on the same shortcut, reads PRIMARY, writes the word into its page and shows
its window at once. With --both, the two run side by side on one desktop (bare_card on
Ctrl+Shift+K) and the presses alternate between them, so that both meet the same machine at the
same moments; it prints both figures and the ratio of the medians. Runs made one after the other
move apart by several milliseconds on a busy machine; alternating presses do not.

Usage: bench/card_pixels.py BUILD_DIR [PRESSES] [--bare | --both]   (a build with the program,
devservice, fixture-reader and the bench_pixel_watch and bench_bare_card targets built)
"""

import importlib.util
import os
import statistics
import subprocess
import sys
import threading
import time

BUILD = os.path.abspath(sys.argv[1])
BOTH = "--both" in sys.argv[2:]
BARE = "--bare" in sys.argv[2:] and not BOTH
PRESSES = next((int(a) for a in sys.argv[2:] if a.isdigit()), 20)
sys.argv = [sys.argv[0], BUILD]
spec_path = os.path.join(os.path.dirname(__file__), "..", "tests", "e2e", "desktop_suite.py")
loader = importlib.util.spec_from_file_location("desktop_suite", spec_path)
suite = importlib.util.module_from_spec(loader)
loader.loader.exec_module(suite)

WATCH = os.path.join(BUILD, "bench", "pixel_watch")
BARE_CARD = os.path.join(BUILD, "bench", "bare_card")
POINTER = (600, 300)
WORDS = ("serendipity", "atlas")
# The headword's line inside the card's content, in pixels from its top left corner.
LINE = (16, 8, 300, 40)


class Watcher:
    def __init__(self, env, x, y, width, height):
        self.changes = []  # (monotonic microseconds, hash)
        self.process = subprocess.Popen([WATCH, str(x), str(y), str(width), str(height)], env=env,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.process.stdout:
            stamp, value = line.split()
            self.changes.append((int(stamp), value))

    def between(self, start, end):
        return [c for c in list(self.changes) if start <= c[0] <= end]

    def at(self, moment):
        before = [c for c in list(self.changes) if c[0] <= moment]
        return before[-1][1] if before else None

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=5)


def reduced_motion(desktop):
    folder = os.path.join(desktop.env["XDG_CONFIG_HOME"], "gtk-3.0")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "settings.ini"), "w") as out:
        out.write("[Settings]\ngtk-enable-animations=0\n")


class Card:
    """One card under test: how to find its window and the shortcut that opens it."""

    def __init__(self, name, title, keys, find):
        self.name, self.keys, self.find = name, keys, find
        self.title = title
        self.settled = []  # the word line's final pixels after each press
        self.visible = []  # ms from key to word visible, per press
        self.stale = 0
        self.region = None

    def report(self, presses):
        print(f"{self.title}:")
        print(f"key to word visible: median {statistics.median(self.visible):.1f} ms, "
              f"max {max(self.visible):.1f} ms over {len(self.visible)} presses")
        print(f"stale: {self.stale}/{presses} presses showed the previous word in at least one frame")


def program_card(desktop):
    return Card("program", "the program's card", "ctrl+shift+l", desktop.card)


def bare_card(desktop, keys):
    def find():
        windows = desktop.visible_windows("^Bare Card$")
        return windows[0] if windows else None
    return Card("bare", "bare GTK + WebKit card", keys, find)


def press(desktop, card, word):
    suite.fixture(desktop, "--select", word, accessible=False)
    desktop.run("xdotool", "mousemove", str(POINTER[0]), str(POINTER[1]))
    time.sleep(0.2)
    pressed = time.monotonic_ns() // 1000
    desktop.run("xdotool", "key", "--delay", "0", card.keys)
    window = suite.wait_for(f"the {card.name} card", card.find, timeout=10)
    time.sleep(1.5)  # the word line settles; the meanings below may still come
    return pressed, time.monotonic_ns() // 1000, window


def close_card(desktop, card):
    desktop.run("xdotool", "key", "--delay", "0", "Escape")
    suite.wait_for(f"the {card.name} card to close", lambda: card.find() is None, timeout=10)
    time.sleep(2.0)


def main():
    desktop = suite.Desktop()
    reduced_motion(desktop)
    watchers = {}
    try:
        cards = []
        if not BARE:
            program = suite.first_start_connect_and_restart(desktop)
            assert program, "the program did not start"
            cards.append(program_card(desktop))
        if BARE or BOTH:
            letter = "k" if BOTH else "l"
            bare = desktop.spawn([BARE_CARD, letter], stdout=subprocess.PIPE, text=True)
            assert bare.stdout.readline().strip() == "ready"
            cards.append(bare_card(desktop, f"ctrl+shift+{letter}"))
        for card in cards:
            # A first press finds where the card opens; a watcher then reads its word line.
            _, _, window = press(desktop, card, WORDS[1])
            card.region = (window["x"] + LINE[0], window["y"] + LINE[1], LINE[2], LINE[3])
            # What the watcher reads, for a look: BUILD/bench/card-line-<card>.png.
            x, y, width, height = card.region
            subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                            os.path.join(BUILD, "bench", f"card-line-{card.name}.png")], env=desktop.env, timeout=20)
            close_card(desktop, card)
        # Cards that open in the same place share one watcher: a second one would load the X
        # server as much again.
        for card in cards:
            if card.region not in watchers:
                watchers[card.region] = Watcher(desktop.env, *card.region)
        for i in range(PRESSES + 1):
            word = WORDS[i % 2]
            for card in cards:
                watcher = watchers[card.region]
                pressed, done, _ = press(desktop, card, word)
                final = watcher.at(done)
                frames = watcher.between(pressed, done)
                if i > 0:  # the first press has no previous word of its own in this run
                    shown = [t for t, value in frames if value == final]
                    if shown:
                        card.visible.append((shown[0] - pressed) / 1000)
                    if any(value == card.settled[-1] for _, value in frames):
                        card.stale += 1
                card.settled.append(final)
                close_card(desktop, card)
        if os.environ.get("SKRIVO_BENCH_STEPS") and not BARE:
            print_steps(desktop, watchers[cards[0].region], PRESSES)
        for card in cards:
            card.report(PRESSES)
        if BOTH:
            print(f"watchers: {len(watchers)} (one when both cards open in the same place)")
            ours, theirs = (statistics.median(card.visible) for card in cards)
            print(f"ratio of the medians, the program's card to the bare card: {ours / theirs:.2f}")
    finally:
        for watcher in watchers.values():
            watcher.close()
        desktop.close()


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""What a person sees of the card: key press to the word on screen, and frames of the previous word.

On the end-to-end suite's headless desktop (Xvfb 1920x1080, openbox, trayer), with reduced motion
(gtk-enable-animations=0, so the card's designed rise does not count), a connected account and the
fixture reader holding a selected word in a sentence in front, on the accessibility bus (so the
program reads the word with its sentence), it presses the shortcut 20 times, 2 s apart,
with the pointer at 600,300, alternating two words. A second process (pixel_watch) reads the
card's word line from the X server about every millisecond and reports each change of its pixels.

For each press it prints nothing; at the end:
- key to word visible: the first time the word line shows this press's word (the pixels it
  settles on), median and max;
- stale: presses in which any frame of the word line showed the previous press's word.

With --bare, the same presses go to bare_card (built from bare_card.cpp): the simplest GTK +
WebKit program that, on the same shortcut, reads PRIMARY, writes the word into its page and shows
its window at once, previous word and all. With --both, three cards run side by side on one
desktop and the presses go to each in turn, so that all meet the same machine at the same moments:
the program's card, that bare card (on Ctrl+Shift+K) and the bare card with --fresh (on
Ctrl+Shift+J), which keeps its window out of sight until its page has painted the new word, as the
program's card does. It prints each card's figures and the ratio of the program's median to each
bare card's. Runs made one after the other move apart by several milliseconds on a busy machine;
presses in turn do not.

Usage: bench/card_pixels.py BUILD_DIR [PRESSES] [--bare | --both]   (a build with the program,
devservice, fixture-reader and the bench_pixel_watch and bench_bare_card targets built)
"""

import os
import statistics
import subprocess
import sys
import threading
import time

from desktop_suite_loader import load_suite

BUILD = os.path.abspath(sys.argv[1])
BOTH = "--both" in sys.argv[2:]
BARE = "--bare" in sys.argv[2:] and not BOTH
PRESSES = next((int(a) for a in sys.argv[2:] if a.isdigit()), 20)
suite = load_suite(BUILD)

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


def bare_card(desktop, letter, fresh):
    title = "Bare Card" + (" Fresh" if fresh else "")
    process = desktop.spawn([BARE_CARD, letter, "--title", title] + (["--fresh"] if fresh else []),
                            stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline().strip() == "ready"

    def find():
        windows = desktop.visible_windows(f"^{title}$")
        return windows[0] if windows else None
    name = "bare-fresh" if fresh else "bare"
    what = "bare GTK + WebKit card, shown once the new word is painted" if fresh else "bare GTK + WebKit card"
    return Card(name, what, f"ctrl+shift+{letter}", find)


def press(desktop, card, word):
    # On the accessibility bus, as a person's editor is: the program reads the word with its
    # sentence, the bare cards read PRIMARY.
    suite.fixture(desktop, "--select", word)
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


def print_steps(desktop, watcher, presses):
    """The program's own steps (SKRIVO_TRACE=1), in milliseconds after it saw the key: the median
    over the last `presses` presses, then the first change of the card's word line."""
    with open(os.path.join(desktop.root, "program.log")) as log:
        lines = [line.strip() for line in log if line.startswith("[")]
    stamp = lambda line: int(line[1:line.index("]")])
    starts = [i for i, line in enumerate(lines) if line.endswith("shortcut pressed")][-presses:]
    steps = {}
    for n, start in enumerate(starts):
        end = starts[n + 1] if n + 1 < len(starts) else len(lines)
        base = stamp(lines[start])
        for line in lines[start:end]:
            # A step's name without its figures; the first of each name counts.
            name = "".join(c for c in line[line.index("]") + 2:] if not c.isdigit()).split(",")[0]
            steps.setdefault(name, {}).setdefault(n, (stamp(line) - base) / 1000)
        changes = watcher.between(base, base + 1_000_000)
        if changes:
            steps.setdefault("pixels change", {})[n] = (changes[0][0] - base) / 1000
    rows = [(statistics.median(times.values()), name, len(times)) for name, times in steps.items()]
    print("the program's steps, median ms after it saw the key:")
    for median, name, count in sorted(rows):
        if median < 500:
            print(f"  {median:7.1f}  {name} ({count} presses)")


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
        if BARE:
            cards.append(bare_card(desktop, "l", fresh=False))
        if BOTH:
            cards.append(bare_card(desktop, "k", fresh=False))
            cards.append(bare_card(desktop, "j", fresh=True))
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
            if card.name == "program":
                with open(os.path.join(desktop.root, "program.log")) as log:
                    reads = [line for line in log if "capture via" in line][-PRESSES:]
                with_sentence = sum(1 for line in reads if "capture via accessibility" in line and "with context" in line)
                print(f"read through the accessibility bus with the sentence: {with_sentence}/{len(reads)} presses")
        if BOTH:
            print(f"watchers: {len(watchers)} (one when the cards open in the same place)")
            ours = statistics.median(cards[0].visible)
            for card in cards[1:]:
                print(f"ratio of the medians, the program's card to the {card.title}: "
                      f"{ours / statistics.median(card.visible):.2f}")
    finally:
        for watcher in watchers.values():
            watcher.close()
        desktop.close()


if __name__ == "__main__":
    main()

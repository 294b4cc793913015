#!/usr/bin/python3
"""Which way the program reads a selected word in real applications, and whether its sentence
comes with it, on the headless desktop of the end-to-end suite.

For each application it opens a document holding one paragraph, selects a word with the keyboard
as a person does (to the word, then Shift with the arrow keys), presses the shortcut, adds the
word with Enter, and prints the reading method, the sentence stored (exact, partial or none), the
memo and the time from the press to the card shown. Applications missing here are installed from
Debian's packages first (as root), so the bench is not part of `make test`.

Covered so far: LibreOffice Writer and Evince.

Usage: bench/app_coverage.py BUILD_DIR   (a development build with the program and devservice)
       APP_COVERAGE_ONLY=Evince bench/app_coverage.py BUILD_DIR   (the applications so named only)
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import time

BUILD = os.path.abspath(sys.argv[1])
sys.argv = [sys.argv[0], BUILD]
spec_path = os.path.join(os.path.dirname(__file__), "..", "tests", "e2e", "desktop_suite.py")
loader = importlib.util.spec_from_file_location("desktop_suite", spec_path)
suite = importlib.util.module_from_spec(loader)
loader.loader.exec_module(suite)

PARAGRAPH = ("Finding the old atlas in a box of cookbooks was pure serendipity. The mice had left it "
             "alone, and every map was still there.")
SENTENCES = ["Finding the old atlas in a box of cookbooks was pure serendipity.",
             "The mice had left it alone, and every map was still there."]
STAMP = re.compile(r"^\[(\d+)\] (.*)$")


def install(command, packages):
    if shutil.which(command):
        return
    print(f"installing {' '.join(packages)}", flush=True)
    subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *packages],
                   env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), check=True, stdout=subprocess.DEVNULL)


def stamps(log_path):
    with open(log_path) as log:
        return [(int(m.group(1)), m.group(2)) for m in (STAMP.match(line.strip()) for line in log) if m]


def select_word(desktop, word, before=()):
    """Keys as a person types them: to the paragraph's start, along to the word, then over it."""
    start = PARAGRAPH.index(word)
    for key in before:
        desktop.run("xdotool", "key", "--delay", "50", key)
    desktop.run("xdotool", "key", "--delay", "20", "ctrl+Home")
    desktop.run("xdotool", "key", "--delay", "5", "--repeat", str(start), "Right")
    desktop.run("xdotool", "key", "--delay", "5", "--repeat", str(len(word)), "shift+Right")
    time.sleep(0.5)


def sentence_kept(word):
    examples = [e.get("sentence", "") for m in word.get("meanings", []) for e in m.get("examples", [])]
    if any(s in SENTENCES for s in examples):
        return "exact"
    if any(s and s in PARAGRAPH for s in examples):
        return "partial"
    return "none"


def main():
    desktop = suite.Desktop()
    log_path = os.path.join(desktop.root, "program.log")
    document = os.path.join(desktop.root, "paragraph.txt")
    with open(document, "w") as out:
        out.write(PARAGRAPH + "\n")
    try:
        install("soffice", ["libreoffice-writer", "libreoffice-gtk3"])
        install("evince", ["evince"])
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", desktop.root, document],
                       env=desktop.env, capture_output=True, timeout=180, check=True)
        suite.first_start_connect_and_restart(desktop)
        only = os.environ.get("APP_COVERAGE_ONLY")
        applications = [
            ("LibreOffice Writer", ["soffice", "--writer", "--norestore", "--nologo", document], "paragraph.txt", (),
             ["serendipity", "cookbooks", "mice"]),
            # Evince moves a caret through its text only in caret mode, which it asks about once.
            ("Evince", ["evince", os.path.join(desktop.root, "paragraph.pdf")], "paragraph", ("F7", "alt+e"),
             ["atlas", "map", "alone"]),
        ]
        print(f"{'application':<20} {'word':<12} {'read via':<18} {'sentence':<8} {'press to card':>13}  memo")
        for name, argv, title, caret, words in applications:
            if only and only not in name:
                continue
            application = desktop.spawn(argv)
            window = suite.wait_for(name, lambda: desktop.visible_windows(title), timeout=90)[0]
            time.sleep(3)
            for press, word in enumerate(words):
                desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
                time.sleep(0.5)
                select_word(desktop, word, caret if press == 0 else ())
                mark = len(stamps(log_path))
                suite.press_shortcut_and_wait_for_card(desktop)
                suite.wait_for("the card shown", lambda: any(t == "card shown" for _, t in stamps(log_path)[mark:]))
                lines = stamps(log_path)[mark:]
                pressed = next(s for s, t in lines if t == "shortcut pressed")
                shown = next(s for s, t in lines if t == "card shown")
                via = next((re.match(r"capture via (\S+),", t).group(1) for _, t in lines if t.startswith("capture via")), "?")
                try:
                    added = suite.add_from_card(desktop, word)
                    kept, memo = sentence_kept(added), added.get("memo", "")
                except AssertionError:
                    kept, memo = "not added", ""
                    desktop.run("xdotool", "key", "--delay", "0", "Escape")
                print(f"{name:<20} {word:<12} {via:<18} {kept:<8} {(shown - pressed) / 1000:>10.1f} ms  {memo}", flush=True)
                if kept == "partial":
                    print(f"    stored: {[e.get('sentence') for m in added.get('meanings', []) for e in m.get('examples', [])]}")
                suite.wait_for("the card to close", lambda: desktop.card() is None, timeout=10)
                time.sleep(1.0)
            application.terminate()
            try:
                application.wait(timeout=15)
            except subprocess.TimeoutExpired:
                application.kill()
    finally:
        desktop.close()


if __name__ == "__main__":
    main()

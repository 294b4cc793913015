#!/usr/bin/python3
"""Which way the program reads a selected word in real applications, and whether its sentence
comes with it, on the headless desktop of the end-to-end suite.

For each application it opens a document holding one paragraph, selects a word with the keyboard
as a person does (to the word, then Shift with the arrow keys), presses the shortcut, adds the
word with Enter, and prints the reading method, the sentence stored (exact, partial or none), the
memo and the time from the press to the card shown. Applications missing here are installed from
Debian's packages first (as root), so the bench is not part of `make test`.

Covered: Mousepad, Geany, FeatherPad, LibreOffice Writer, Evince, Zenity's text view,
xfce4-terminal, xterm, Firefox ESR and Chromium. Terminals, read-only views and web pages are
selected by double-clicking the word. The browsers are started through the launchers that "Read
sentences in web browsers" puts in place, which the bench turns on for them.

Usage: bench/app_coverage.py BUILD_DIR   (a development build with the program and devservice)
       APP_COVERAGE_ONLY=Evince,xterm bench/app_coverage.py BUILD_DIR   (the applications so named only)
"""

import os
import re
import shutil
import subprocess
import sys
import time

from desktop_suite_loader import load_suite

BUILD = os.path.abspath(sys.argv[1])
suite = load_suite(BUILD)

PARAGRAPH = ("Finding the old atlas in a box of cookbooks was pure serendipity. The mice had left it "
             "alone, and every map was still there.")
SENTENCES = ["Finding the old atlas in a box of cookbooks was pure serendipity.",
             "The mice had left it alone, and every map was still there."]
WORD_ON_SCREEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "word_on_screen.py")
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


def double_click(desktop, x, y):
    desktop.run("xdotool", "mousemove", str(x), str(y))
    time.sleep(0.2)
    desktop.run("xdotool", "click", "--repeat", "2", "--delay", "80", "1")
    time.sleep(0.5)


def point_at_word(desktop, application, word):
    """Double-clicks the word where the application's accessible text says it is shown. A browser
    lays its page out on the bus a while after it shows it."""
    deadline = time.monotonic() + 20
    while True:
        found = subprocess.run(["/usr/bin/python3", WORD_ON_SCREEN, str(application.pid), word], env=desktop.env,
                               capture_output=True, text=True, timeout=30)
        if found.returncode == 0:
            break
        if time.monotonic() > deadline:
            raise AssertionError(found.stderr.strip())
        time.sleep(1.0)
    x, y = (int(v) for v in found.stdout.split())
    double_click(desktop, x, y)


def point_at_word_in_cells(desktop, window, word, columns, rows):
    """Double-clicks the word in a terminal that has no accessible text: the paragraph is its first
    line, in cells of equal size inside a border of two pixels."""
    border = 2
    # Where the window's inside is on the screen, as the X server says: xdotool's geometry counts a
    # framed window's title bar twice.
    info = desktop.run("xwininfo", "-id", window["id"])
    field = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    x, y = field("Absolute upper-left X"), field("Absolute upper-left Y")
    width = (field("Width") - 2 * border) / columns
    height = (field("Height") - 2 * border) / rows
    column = PARAGRAPH.index(word) + len(word) // 2
    double_click(desktop, int(x + border + (column + 0.5) * width), int(y + border + height / 2))


class Application:
    def __init__(self, name, packages, argv, title, words, select, env=None):
        self.name, self.packages, self.argv, self.title = name, packages, argv, title
        self.words, self.select, self.env = words, select, env


def applications(root, document):
    """The applications, each with how a person selects a word in it."""
    show = f"cat {document}; exec sleep 100000"
    page = "file://" + os.path.join(root, "paragraph.html")
    keys = lambda before=(): lambda desktop, app, window, word, press: select_word(
        desktop, word, before if press == 0 else ())
    pointer = lambda desktop, app, window, word, press: point_at_word(desktop, app, word)
    return [
        Application("Mousepad", ["mousepad"], ["mousepad", document], "paragraph.txt",
                    ["serendipity", "cookbooks", "mice"], keys()),
        Application("Geany", ["geany"], ["geany", "--new-instance", "--no-session", document], "paragraph.txt",
                    ["atlas", "map", "alone"], keys()),
        Application("FeatherPad", ["featherpad"], ["featherpad", "--standalone", document], "paragraph.txt",
                    ["serendipity", "cookbooks", "mice"], keys()),
        Application("LibreOffice Writer", ["libreoffice-writer", "libreoffice-gtk3"],
                    ["soffice", "--writer", "--norestore", "--nologo", document], "paragraph.txt",
                    ["serendipity", "cookbooks", "mice"], keys()),
        # Evince moves a caret through its text only in caret mode, which it asks about once.
        Application("Evince", ["evince"], ["evince", os.path.join(root, "paragraph.pdf")], "paragraph",
                    ["atlas", "map", "alone"], keys(("F7", "alt+e"))),
        Application("Zenity text view", ["zenity"],
                    ["zenity", "--text-info", "--title", "Reading", f"--filename={document}", "--width=700",
                     "--height=300"], "^Reading$", ["serendipity", "cookbooks", "mice"], pointer),
        Application("xfce4-terminal", ["xfce4-terminal"],
                    ["xfce4-terminal", "--disable-server", "--title=Reading", "--geometry=140x8", "-x", "sh", "-c",
                     show], "^Reading$", ["atlas", "map", "alone"], pointer),
        Application("xterm", ["xterm"],
                    ["xterm", "-title", "Reading xterm", "-fa", "Monospace", "-fs", "10", "-geometry", "140x6",
                     "-e", "sh", "-c", show], "^Reading xterm$", ["serendipity", "cookbooks", "mice"],
                    lambda desktop, app, window, word, press: point_at_word_in_cells(desktop, window, word, 140, 6)),
        # Through the launchers of "Read sentences in web browsers", as the desktop's menus start them.
        Application("Firefox ESR", ["firefox-esr"],
                    lambda desktop: suite.reading_launcher(desktop, "firefox-esr.desktop", "-no-remote", "-profile",
                                             os.path.join(root, "firefox-profile"), page),
                    "paragraph", ["serendipity", "cookbooks", "mice"], pointer),
        Application("Chromium", ["chromium"],
                    lambda desktop: suite.reading_launcher(desktop, "chromium.desktop", "--no-sandbox", "--no-first-run",
                                             "--disable-gpu", "--disable-sync", "--user-data-dir=" +
                                             os.path.join(root, "chromium-profile"), page),
                    "paragraph", ["atlas", "map", "alone"], pointer),
    ]


def main():
    desktop = suite.Desktop()
    log_path = os.path.join(desktop.root, "program.log")
    document = os.path.join(desktop.root, "paragraph.txt")
    with open(document, "w") as out:
        out.write(PARAGRAPH + "\n")
    os.makedirs(os.path.join(desktop.root, "firefox-profile"))  # Firefox makes no profile folder itself
    with open(os.path.join(desktop.root, "paragraph.html"), "w") as out:
        out.write(f'<!doctype html><title>paragraph</title><body style="font:24px sans-serif;margin:40px">'
                  f'<p>{PARAGRAPH}</p>')
    try:
        only = [n for n in os.environ.get("APP_COVERAGE_ONLY", "").split(",") if n]
        chosen = [a for a in applications(desktop.root, document) if not only or any(n in a.name for n in only)]
        for application in chosen:
            install(application.packages[0] if callable(application.argv) else application.argv[0],
                    application.packages)
        subprocess.run(["soffice", "--headless", "--convert-to", "pdf", "--outdir", desktop.root, document],
                       env=desktop.env, capture_output=True, timeout=180, check=True)
        program = suite.first_start_connect_and_restart(desktop)
        if any(callable(a.argv) for a in chosen):
            program = suite.start_reading_in_browsers(desktop, program)
        print(f"{'application':<20} {'word':<12} {'read via':<18} {'sentence':<8} {'press to read':>13} "
              f"{'press to card':>13}  memo")
        for entry in chosen:
            application = desktop.spawn(entry.argv(desktop) if callable(entry.argv) else entry.argv, env=entry.env)
            window = suite.wait_for(entry.name, lambda: desktop.visible_windows(entry.title), timeout=90)[0]
            time.sleep(3)
            for press, word in enumerate(entry.words):
                desktop.run("xdotool", "windowactivate", "--sync", window["id"], check=False)
                time.sleep(0.5)
                try:
                    entry.select(desktop, application, window, word, press)
                except AssertionError as error:
                    print(f"{entry.name:<20} {word:<12} not selected: {error}", flush=True)
                    continue
                mark = len(stamps(log_path))
                suite.press_shortcut_and_wait_for_card(desktop)
                suite.wait_for("the card shown", lambda: any(t == "card shown" for _, t in stamps(log_path)[mark:]))
                lines = stamps(log_path)[mark:]
                pressed = next(s for s, t in lines if t == "shortcut pressed")
                shown = next(s for s, t in lines if t == "card shown")
                read = next((s for s, t in lines if t.startswith("capture via")), pressed)
                via = next((re.match(r"capture via (\S+),", t).group(1) for _, t in lines if t.startswith("capture via")), "?")
                try:
                    added = suite.add_from_card(desktop, word)
                    kept, memo = sentence_kept(added), added.get("memo", "")
                except AssertionError:
                    kept, memo = "not added", ""
                    desktop.run("xdotool", "key", "--delay", "0", "Escape")
                print(f"{entry.name:<20} {word:<12} {via:<18} {kept:<8} {(read - pressed) / 1000:>10.1f} ms "
                      f"{(shown - pressed) / 1000:>10.1f} ms  {memo}", flush=True)
                if kept == "partial":
                    print(f"    stored: {[e.get('sentence') for m in added.get('meanings', []) for e in m.get('examples', [])]}")
                try:
                    suite.wait_for("the card to close", lambda: desktop.card() is None, timeout=10)
                except AssertionError:
                    desktop.screenshot(f"card-left-open-{entry.name}-{word}")
                    # The words come again in several applications: one already in the notebook
                    # keeps the card open with a note saying so.
                    print("    the card stayed open (the word was in the notebook already?); closed with Escape",
                          flush=True)
                    desktop.run("xdotool", "key", "--delay", "0", "Escape")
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

#!/usr/bin/python3
"""Prints where a word is on the screen, as "X Y" of its middle, from the accessible text of the
application of a process: a person points at a word before double-clicking it, and a terminal or
a read-only text view has no caret to move over it with the keyboard.

Usage: bench/word_on_screen.py PID WORD   (in the session whose accessibility bus to ask)
"""

import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

MOST_NODES = 3000


def application_of(pid):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except gi.repository.GLib.Error:
            continue
    return None


def showing_texts(node, found, budget):
    """The objects with text that are shown, in tree order."""
    if budget[0] <= 0 or node is None:
        return
    budget[0] -= 1
    try:
        states = node.get_state_set()
        if not states.contains(Atspi.StateType.SHOWING) and node.get_role() != Atspi.Role.APPLICATION:
            return
        if "Text" in node.get_interfaces():
            found.append(node)
        for i in range(node.get_child_count()):
            showing_texts(node.get_child_at_index(i), found, budget)
    except gi.repository.GLib.Error:
        return


def main():
    pid, word = int(sys.argv[1]), sys.argv[2]
    app = application_of(pid)
    if app is None:
        sys.exit(f"no application of process {pid} on the accessibility bus")
    texts = []
    showing_texts(app, texts, [MOST_NODES])
    for text in texts:
        count = Atspi.Text.get_character_count(text)
        whole = Atspi.Text.get_text(text, 0, min(count, 100000))
        at = whole.find(word)
        if at < 0:
            continue
        middle = Atspi.Text.get_character_extents(text, at + len(word) // 2, Atspi.CoordType.SCREEN)
        if middle.width <= 0 and middle.height <= 0:
            continue
        print(middle.x + middle.width // 2, middle.y + middle.height // 2)
        return
    sys.exit(f"'{word}' is in no shown text of process {pid}")


if __name__ == "__main__":
    main()

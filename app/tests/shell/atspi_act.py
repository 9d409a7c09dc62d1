#!/usr/bin/env python3
"""Acts on a running program's control as a screen reader would (AT-SPI).

    atspi_act.py APP_NAME SECONDS PATTERN ACTION

Waits up to SECONDS for a showing, enabled node below APP_NAME whose name matches the regular
expression PATTERN (searched), then either runs its first action (ACTION "press") or replaces
its text (ACTION "text:<value>"), gives it the keyboard focus (ACTION "focus"), only waits
for it (ACTION "exists"), prints its centre on the screen after "done" (ACTION "centre", for
controls a pointer presses), or waits until no showing node matches (ACTION "absent"). ACTION
"press-or-centre" presses it, or, when a showing node of that name has no action (a card that
only a pointer taps), prints "centre X Y" at once instead of waiting out the time for one that
has. ACTION "press-last" presses the last such node in the tree's order (a dialog's button over a
page's control of the same name), and ACTION "read" prints the node's text after "done" (a field's
content). ACTION "focused" waits for the node that has the keyboard focus and prints its name after
"done" (PATTERN is not used). Prints "done" and exits 0, or exits 2 when that did not happen in time.
"""

import re
import sys
import time

import pyatspi


def find_app(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def find_last(node, pattern, depth=0):
    """The last showing, enabled node with an action whose name matches, in the tree's order."""
    if node is None or depth > 60:
        return None
    try:
        for i in reversed(range(node.childCount)):
            found = find_last(node.getChildAtIndex(i), pattern, depth + 1)
            if found is not None:
                return found
        states = node.getState()
        if (states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_ENABLED)
                and node.name and pattern.search(node.name) and node.queryAction().nActions > 0):
            return node
    except Exception:
        return None
    return None


def find(node, pattern, want_text, depth=0, any_node=False):
    if node is None or depth > 60:
        return None
    try:
        states = node.getState()
        showing = states.contains(pyatspi.STATE_SHOWING)
        enabled = states.contains(pyatspi.STATE_ENABLED) or states.contains(pyatspi.STATE_SENSITIVE)
        if showing and node.name and pattern.search(node.name) and any_node:
            return node
        if showing and enabled and node.name and pattern.search(node.name):
            if want_text:
                try:
                    node.queryEditableText()
                    return node
                except NotImplementedError:
                    pass
            else:
                try:
                    if node.queryAction().nActions > 0:
                        return node
                except NotImplementedError:
                    pass
        for i in range(node.childCount):
            found = find(node.getChildAtIndex(i), pattern, want_text, depth + 1, any_node)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def find_focused(node, depth=0):
    """The showing node that holds the keyboard focus."""
    if node is None or depth > 60:
        return None
    try:
        states = node.getState()
        if states.contains(pyatspi.STATE_FOCUSED) and states.contains(pyatspi.STATE_SHOWING):
            return node
        for i in range(node.childCount):
            found = find_focused(node.getChildAtIndex(i), depth + 1)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def main():
    name, seconds, pattern, action = sys.argv[1], float(sys.argv[2]), re.compile(sys.argv[3]), sys.argv[4]
    if action == "focused":
        deadline = time.time() + seconds
        while time.time() < deadline:
            node = find_focused(find_app(name))
            if node is not None:
                if node.name:
                    print("done " + node.name)
                else:
                    # A nameless stop: its role and the first named node inside it, if any.
                    inner = find(node, re.compile("."), False, 0, True)
                    print("done <%s> %s" % (node.getRoleName(), inner.name if inner is not None else ""))
                return 0
            time.sleep(0.1)
        return 2
    want_text = action.startswith("text:") or action in ("focus", "read")
    deadline = time.time() + seconds
    while time.time() < deadline:
        app = find_app(name)
        if action == "press-last":
            node = find_last(app, pattern) if app is not None else None
        else:
            node = find(app, pattern, want_text, 0, action in ("exists", "absent", "centre")) if app is not None else None
        if action == "press-or-centre" and node is None and app is not None:
            shown = find(app, pattern, False, 0, True)
            if shown is not None:
                box = shown.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print("centre %d %d" % (box.x + box.width // 2, box.y + box.height // 2))
                return 0
        if action == "absent":
            if app is not None and node is None:
                print("done")
                return 0
            time.sleep(0.25)
            continue
        if node is not None:
            if action == "exists":
                pass
            elif action == "centre":
                box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                print("done %d %d" % (box.x + box.width // 2, box.y + box.height // 2))
                return 0
            elif action == "focus":
                if not node.queryComponent().grabFocus():
                    time.sleep(0.25)
                    continue
            elif action == "read":
                print("done " + node.queryText().getText(0, -1))
                return 0
            elif want_text:
                node.queryEditableText().setTextContents(action[len("text:"):])
            else:
                node.queryAction().doAction(0)
            print("done")
            return 0
        time.sleep(0.25)
    return 2


if __name__ == "__main__":
    sys.exit(main())

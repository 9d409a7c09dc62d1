#!/usr/bin/env python3
"""Prints the accessibility tree of a running program as a screen reader sees it (AT-SPI).

    atspi_tree.py APP_NAME [SECONDS]

Waits up to SECONDS (default 20) for an application named APP_NAME on the accessibility bus
of the current D-Bus session, then prints one line per node below it:
    <indent>role | name | states | actions
(states: the ones a reader acts on; actions: their names). Nodes that are not showing are
printed too, marked "hidden", so that a test can tell them apart. Exits 2 when the
application never appears.
"""

import sys
import time

import pyatspi

WATCHED_STATES = {
    pyatspi.STATE_SELECTED: "selected",
    pyatspi.STATE_FOCUSABLE: "focusable",
    pyatspi.STATE_FOCUSED: "focused",
    pyatspi.STATE_SHOWING: "showing",
}


def find_app(name, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == name:
                return app
        time.sleep(0.25)
    return None


def describe(node):
    states = node.getState()
    names = [label for state, label in WATCHED_STATES.items() if states.contains(state)]
    if not states.contains(pyatspi.STATE_SHOWING):
        names.append("hidden")
    actions = []
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    return "%s | %s | %s | %s" % (node.getRoleName(), node.name or "", ",".join(names), ",".join(actions))


def dump(node, depth, out, seen):
    if depth > 60 or node is None:
        return
    key = hash(node)
    if key in seen:
        return
    seen.add(key)
    out.append("  " * depth + describe(node))
    for i in range(node.childCount):
        dump(node.getChildAtIndex(i), depth + 1, out, seen)


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: atspi_tree.py APP_NAME [SECONDS]")
    app = find_app(sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 20.0)
    if app is None:
        print("no application named %s on the accessibility bus" % sys.argv[1])
        sys.exit(2)
    out = []
    dump(app, 0, out, set())
    print("\n".join(out))


if __name__ == "__main__":
    main()

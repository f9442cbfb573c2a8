#!/usr/bin/python3
# Reads the accessibility tree of one running program through the desktop's
# accessibility bus, as a screen reader does, and prints it as one JSON list:
# every object in document order with its depth, role, name, description,
# states, action names, text and value. Usage: accessibility_tree.py <pid>.
# Exits 2 when no application of that process is on the bus.
# With --focus <pid> it follows the focus instead, as a reader does: one JSON
# line (event "focus", role, name, description) for each object of that
# process that gains the focus, and one (event "news") for each object whose
# description changes or that raises an alert, as a reader speaks a live
# region, until it is ended.

import json
import sys

import pyatspi

# A tree deeper than this is a loop in the tree, not a screen.
MAX_DEPTH = 80


def described(accessible, depth):
    entry = {"depth": depth, "role": accessible.getRoleName(), "name": accessible.name or "",
             "description": accessible.description or "", "states": [], "actions": [], "text": "",
             "value": None}
    entry["states"] = sorted(pyatspi.stateToString(state) for state in accessible.getState().getStates())
    try:
        action = accessible.queryAction()
        entry["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        text = accessible.queryText()
        entry["text"] = text.getText(0, text.characterCount)
    except NotImplementedError:
        pass
    try:
        entry["value"] = accessible.queryValue().currentValue
    except NotImplementedError:
        pass
    return entry


def walk(accessible, depth, out):
    if accessible is None or depth > MAX_DEPTH:
        return
    out.append(described(accessible, depth))
    for index in range(accessible.childCount):
        walk(accessible.getChildAtIndex(index), depth + 1, out)


def follow_focus(pid):
    def told(event, kind):
        try:
            if event.host_application.get_process_id() != pid:
                return
            source = event.source
            print(json.dumps({"event": kind, "role": source.getRoleName(), "name": source.name or "",
                              "description": source.description or ""}), flush=True)
        except Exception:  # an object gone while it was read
            pass

    def focused(event):
        if event.detail1:
            told(event, "focus")

    def news(event):
        told(event, "news")

    pyatspi.Registry.registerEventListener(focused, "object:state-changed:focused")
    # Not every bus knows every kind: those it does not are left out.
    for kind in ("object:property-change:accessible-description", "object:announcement"):
        try:
            pyatspi.Registry.registerEventListener(news, kind)
        except Exception:
            pass
    print(json.dumps({"event": "listening", "role": "", "name": "", "description": "listening"}), flush=True)
    pyatspi.Registry.start()
    return 0


def main():
    if sys.argv[1] == "--focus":
        return follow_focus(int(sys.argv[2]))
    pid = int(sys.argv[1])
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        application = desktop.getChildAtIndex(index)
        if application is not None and application.get_process_id() == pid:
            out = []
            walk(application, 0, out)
            json.dump(out, sys.stdout)
            return 0
    return 2


if __name__ == "__main__":
    sys.exit(main())

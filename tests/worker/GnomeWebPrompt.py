#!/usr/bin/python3
# Answers GNOME Web's own "save your password" question with its "Save" button, read and pressed
# through AT-SPI as a screen reader's user would. GNOME Web runs on the session bus of this process,
# with its accessibility bridge on. Exit status 0 once the button was pressed, 1 when no such
# question showed within the time given (seconds, first argument; 60 by default).
import sys
import time

import pyatspi

QUESTION = "Do you want to save your password"


def save_button():
    for application in pyatspi.Registry.getDesktop(0):
        if application is None or application.name != "epiphany":
            continue
        for bar in pyatspi.findAllDescendants(application, lambda node: node is not None and node.getRoleName() == "info bar"):
            asks = pyatspi.findDescendant(
                bar, lambda node: node is not None and node.getRoleName() == "label" and node.name.startswith(QUESTION))
            if asks is None:
                continue
            button = pyatspi.findDescendant(
                bar, lambda node: node is not None and node.getRoleName() == "push button" and node.name == "Save")
            if button is not None:
                return button
    return None


def main():
    deadline = time.monotonic() + (float(sys.argv[1]) if len(sys.argv) > 1 else 60.0)
    while time.monotonic() < deadline:
        try:
            button = save_button()
            if button is not None and button.queryAction().doAction(0):
                print("pressed Save", flush=True)
                return 0
        except Exception as error:  # the tree changes under the walk while pages load
            print("retrying: %s" % error, flush=True)
        time.sleep(0.3)
    print("no question to save a password showed", flush=True)
    return 1


sys.exit(main())

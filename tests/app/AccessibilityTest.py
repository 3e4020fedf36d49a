#!/usr/bin/python3
# The built main application read through AT-SPI, as a screen reader reads it: the preferences
# window and the About panel on a real accessibility bus (at-spi2-core), every control with its
# role, name and state, and the switch worked from the keyboard alone. Run under an X server and a
# private session bus (tests/app/CMakeLists.txt).
import os
import subprocess
import sys
import tempfile
import time

from scripted import PROGRAM, check, finish, wait_for


def accessibility_bus_answers():
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"], capture_output=True)
    return reply.returncode == 0


launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
if not wait_for(accessibility_bus_answers, 10):
    sys.exit("the accessibility bus did not start")
import pyatspi  # noqa: E402  (it connects to the bus when imported)


def start(home, *arguments):
    environment = dict(os.environ, HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        environment.pop(variable, None)
    environment["LANG"] = "C.UTF-8"
    return subprocess.Popen([PROGRAM, *arguments], env=environment)


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Veltrane":
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def window_named(title):
    app = application()
    if app is None:
        return None
    for window in app:
        if window is not None and window.name == title:
            return window
    return None


def states(node):
    return node.getState()


def focused(window):
    # The deepest: a button box whose button has the focus says it is focused too.
    found = None
    for node in descendants(window):
        if states(node).contains(pyatspi.STATE_FOCUSED):
            found = node
    return found


CONTROLS = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX}


def check_controls(window, where, all_enabled=True):
    controls = [node for node in descendants(window)
                if node.getRole() in CONTROLS and states(node).contains(pyatspi.STATE_SHOWING)]
    check(controls, where + ": no controls found")
    for control in controls:
        label = "%s %r" % (control.getRoleName(), control.name)
        check(control.name.strip(), where + ": a control without a name: " + label)
        check(states(control).contains(pyatspi.STATE_FOCUSABLE), where + ": cannot take the keyboard: " + label)
        check(not all_enabled or states(control).contains(pyatspi.STATE_ENABLED), where + ": not enabled: " + label)
    return controls


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.3)


TAB, SPACE, ESCAPE, RETURN = 0xff09, 0x20, 0xff1b, 0xff0d


def type_text(text):
    # Latin-1 characters are their own keysyms.
    for character in text:
        press(ord(character))


def focus(window, node, tries=20):
    for _ in range(tries):
        if states(node).contains(pyatspi.STATE_FOCUSED):
            return True
        press(TAB)
    return states(node).contains(pyatspi.STATE_FOCUSED)


def tab_walk(window, steps):
    visited = []
    for _ in range(steps):
        node = focused(window)
        if node is not None:
            visited.append(node)
        press(TAB)
    return visited


LISTS = {pyatspi.ROLE_LIST, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE}


def check_sites(prefs):
    """The "Sites" window, opened, read and worked from the keyboard alone."""
    opener = [node for node in descendants(prefs) if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == "Sites"]
    check(len(opener) == 1, "no button \"Sites\" in the preferences window")
    if not opener or not focus(prefs, opener[0]):
        check(False, "Tab never reaches the button \"Sites\"")
        return
    press(SPACE)
    sites = wait_for(lambda: window_named("Sites"))
    check(sites is not None, "Space on \"Sites\" opens no window \"Sites\"")
    if sites is None:
        return
    check(sites.getRole() == pyatspi.ROLE_DIALOG, "the sites window is no dialog: " + sites.getRoleName())
    # The buttons that move or remove the selected sites are off until something is selected.
    controls = check_controls(sites, "Sites", all_enabled=False)
    check(any(states(node).contains(pyatspi.STATE_ENABLED) for node in controls), "Sites: every button is off")
    shown = [node for node in descendants(sites) if states(node).contains(pyatspi.STATE_SHOWING)]
    lists = [node for node in shown if node.getRole() in LISTS]
    check(sorted(node.name for node in lists) == ["Always keep", "Kept because you saved a password", "Never keep"],
          "the lists are not named after their labels: %r" % [node.name for node in lists])
    entries = [node for node in shown if node.getRole() == pyatspi.ROLE_TEXT and
               states(node).contains(pyatspi.STATE_EDITABLE)]
    check(len(entries) == 2, "not two site entries: %d" % len(entries))
    entry_names = [node.name for node in entries]
    check(all(name.strip() for name in entry_names) and len(set(entry_names)) == len(entry_names),
          "the site entries are not told apart by their names: %r" % entry_names)
    # Every list, entry and button is reached by Tab.
    wanted = lists + entries + [node for node in controls if states(node).contains(pyatspi.STATE_ENABLED)]
    walked = tab_walk(sites, 3 * len(wanted) + 3)
    walked_keys = {(node.getRole(), node.name) for node in walked}
    missed = [node.name for node in wanted if (node.getRole(), node.name) not in walked_keys]
    check(not missed, "Tab misses in the sites window: %r" % missed)
    # Typing a site and Return adds it to "Always keep".
    always = [node for node in lists if node.name == "Always keep"]
    always_entry = [node for node in entries if "always" in node.name.lower()]
    if always and always_entry and focus(sites, always_entry[0], 3 * len(wanted)):
        before = always[0].childCount
        type_text("example.org")
        press(RETURN)
        check(wait_for(lambda: always[0].childCount > before, 5), "Return does not add the typed site")
    else:
        check(False, "Tab never reaches the entry of \"Always keep\"")
    # Escape closes it.
    press(ESCAPE)
    check(wait_for(lambda: window_named("Sites") is None or
                   not states(window_named("Sites")).contains(pyatspi.STATE_SHOWING), 5),
          "Escape does not close the sites window")


def check_mixed_switch():
    """A switch that may be mixed says so: the preferences window never shows one, a small program does."""
    for wanted, checked, mixed in (("mixed", False, True), ("on", True, False)):
        program = subprocess.Popen([os.environ["VELTRANE_SWITCHWINDOW"], wanted],
                                   env=dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb"))
        try:
            def switch():
                for app in pyatspi.Registry.getDesktop(0):
                    if app is None or app.name != "veltrane-switchwindow":
                        continue
                    for node in descendants(app):
                        if node.name == "Mixed switch" and node.getRole() == pyatspi.ROLE_CHECK_BOX:
                            return node
                return None
            node = wait_for(switch)
            check(node is not None, "the %s switch is not on the accessibility bus as a check box" % wanted)
            if node is not None:
                check(states(node).contains(pyatspi.STATE_CHECKED) == checked, "%s: checked is wrong" % wanted)
                check(states(node).contains(pyatspi.STATE_INDETERMINATE) == mixed, "%s: mixed is wrong" % wanted)
        finally:
            program.terminate()
            program.wait(10)


def escape_closes(title):
    press(ESCAPE)
    check(wait_for(lambda: window_named(title) is None or
                   not states(window_named(title)).contains(pyatspi.STATE_SHOWING), 5),
          "Escape does not close " + title)

with tempfile.TemporaryDirectory() as home:
    # The preferences window.
    veltrane = start(home)
    window = wait_for(lambda: window_named("Veltrane Preferences"))
    check(window is not None, "the preferences window is not on the accessibility bus")
    if window is not None:
        check(window.getRole() == pyatspi.ROLE_FRAME, "the window is no frame: " + window.getRoleName())
        controls = check_controls(window, "preferences")
        switches = [node for node in controls if node.name == "Clean up when a browser quits"]
        check(len(switches) == 1, "the switch is not named after its label")
        if switches:
            switch = switches[0]
            # Qt's bridge has no toggle-button role: the switch goes out as a check box, whose "checked"
            # and "indeterminate" states screen readers announce.
            check(switch.getRole() == pyatspi.ROLE_CHECK_BOX, "the switch is no check box: " + switch.getRoleName())
            check(not states(switch).contains(pyatspi.STATE_CHECKED), "the switch starts on")
            check(not states(switch).contains(pyatspi.STATE_INDETERMINATE), "the switch starts mixed")
            # Keyboard only: Tab reaches the switch, Space turns it on and off again.
            reached = False
            for _ in range(12):
                if states(switch).contains(pyatspi.STATE_FOCUSED):
                    reached = True
                    break
                press(TAB)
            check(reached, "Tab never reaches the switch (focus on %r)" % getattr(focused(window), "name", None))
            if reached:
                press(SPACE)
                check(wait_for(lambda: states(switch).contains(pyatspi.STATE_CHECKED), 5), "Space does not turn it on")
                press(SPACE)
                check(wait_for(lambda: not states(switch).contains(pyatspi.STATE_CHECKED), 5),
                      "Space does not turn it off")
        boxes = [node for node in controls
                 if node.getRole() == pyatspi.ROLE_CHECK_BOX and node.name != "Clean up when a browser quits"]
        check(boxes, "no check box found")
        for box in boxes:
            # Space on a focused check box ticks it, and the state says so.
            before = states(box).contains(pyatspi.STATE_CHECKED)
            for _ in range(12):
                if states(box).contains(pyatspi.STATE_FOCUSED):
                    break
                press(TAB)
            press(SPACE)
            check(wait_for(lambda: states(box).contains(pyatspi.STATE_CHECKED) != before, 5),
                  "Space does not tick " + box.name)
        # Every control is reached by Tab: walking the focus chain visits each of them.
        names = {node.name for node in controls}
        visited = set()
        for _ in range(3 * len(names) + 3):
            node = focused(window)
            if node is not None:
                visited.add(node.name)
            press(TAB)
        check(names <= visited, "Tab misses %s" % sorted(names - visited))
        check_sites(window)
    veltrane.terminate()
    veltrane.wait(10)

    # The "Recent clean-ups" window, opened from the keyboard by its button in the preferences window.
    veltrane = start(home)
    window = wait_for(lambda: window_named("Veltrane Preferences"))
    if window is not None:
        buttons = [node for node in descendants(window) if node.name == "Recent clean-ups"]
        check(len(buttons) == 1, "no control named Recent clean-ups")
        if buttons:
            for _ in range(20):
                if states(buttons[0]).contains(pyatspi.STATE_FOCUSED):
                    break
                press(TAB)
            press(SPACE)
            history = wait_for(lambda: window_named("Recent clean-ups"), 10)
            check(history is not None, "Space on its button does not open the Recent clean-ups window")
            if history is not None:
                check(history.getRole() == pyatspi.ROLE_DIALOG, "the window is no dialog: " + history.getRoleName())
                names = {node.name for node in descendants(history)}
                for name in ("Clean-ups, newest first", "Per site", "Browsers"):
                    check(name in names, "nothing in the Recent clean-ups window is named " + name)
                escape_closes("Recent clean-ups")
    veltrane.terminate()
    veltrane.wait(10)

    # The About panel.
    veltrane = start(home, "openedAboutFromMenu")
    about = wait_for(lambda: window_named("About Veltrane"))
    check(about is not None, "the About panel is not on the accessibility bus")
    if about is not None:
        check(about.getRole() == pyatspi.ROLE_DIALOG, "the About panel is no dialog: " + about.getRoleName())
        check_controls(about, "About")
        images = [node for node in descendants(about) if node.name == "Veltrane logo"]
        check(images, "the logo has no name")
        check(any(node.name == "Version " + node.name.split(" ")[-1] for node in descendants(about)
                  if node.name.startswith("Version ")), "the version is not read")
        # Escape closes it from the keyboard.
        escape_closes("About Veltrane")
    veltrane.terminate()
    veltrane.wait(10)

check_mixed_switch()
launcher.terminate()
launcher.wait(10)
finish()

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

BUNDLE = os.environ["VELTRANE_BUNDLE"]
PROGRAM = os.path.join(BUNDLE, "Contents/MacOS/Veltrane")
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)


def wait_for(predicate, seconds=20.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return None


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
    for node in descendants(window):
        if states(node).contains(pyatspi.STATE_FOCUSED):
            return node
    return None


CONTROLS = {pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX}


def check_controls(window, where):
    controls = [node for node in descendants(window)
                if node.getRole() in CONTROLS and states(node).contains(pyatspi.STATE_SHOWING)]
    check(controls, where + ": no controls found")
    for control in controls:
        label = "%s %r" % (control.getRoleName(), control.name)
        check(control.name.strip(), where + ": a control without a name: " + label)
        check(states(control).contains(pyatspi.STATE_FOCUSABLE), where + ": cannot take the keyboard: " + label)
        check(states(control).contains(pyatspi.STATE_ENABLED), where + ": not enabled: " + label)
    return controls


def press(keysym):
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    time.sleep(0.3)


TAB, SPACE, ESCAPE = 0xff09, 0x20, 0xff1b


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
            # Qt 6.4's bridge has no toggle-button role: a checkable button goes out as a push button
            # whose "checked" state follows it (checked below).
            check(switch.getRole() in (pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_PUSH_BUTTON),
                  "the switch is no button: " + switch.getRoleName())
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
        boxes = [node for node in controls if node.getRole() == pyatspi.ROLE_CHECK_BOX]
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

launcher.terminate()
launcher.wait(10)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)

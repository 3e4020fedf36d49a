#!/usr/bin/python3
# The built main application read through AT-SPI, as a screen reader reads it: the preferences
# window and the About panel on a real accessibility bus (at-spi2-core), every control with its
# role, name and state, and the switch worked from the keyboard alone, each control showing the focus
# when Tab reaches it; and the menu-bar agent's own menu, read and worked the same way. Run under an X
# server and a private session bus (tests/app/CMakeLists.txt).
import os
import subprocess
import sys
import tempfile
import time

from gi.repository import GLib

from scripted import AGENT, PROGRAM, check, finish, wait_for
from statusitem import call, status_item


def accessibility_bus_answers():
    reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                            "org.a11y.Bus.GetAddress"], capture_output=True)
    return reply.returncode == 0


launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
if not wait_for(accessibility_bus_answers, 10):
    sys.exit("the accessibility bus did not start")
import pyatspi  # noqa: E402  (it connects to the bus when imported)


def start(home, *arguments, program=PROGRAM):
    environment = dict(os.environ, HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE"):
        environment.pop(variable, None)
    environment["LANG"] = "C.UTF-8"
    return subprocess.Popen([program, *arguments], env=environment)


def application(name="Veltrane"):
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == name:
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


TAB, SPACE, ESCAPE, RETURN, DOWN = 0xff09, 0x20, 0xff1b, 0xff0d, 0xff54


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
    check_focus_shows(sites, "Sites", screen, 2 * len(wanted) + 2)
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


class Screen:
    """The screen's pixels, read by the tests' grabbing program."""

    def __init__(self):
        self.process = subprocess.Popen([os.environ["VELTRANE_SCREENGRAB"]], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE)

    def grab(self, box):
        """The rectangle (x, y, width, height) as (box, RGB bytes); an empty one when it is off the screen."""
        self.process.stdin.write(("%d %d %d %d\n" % box).encode())
        self.process.stdin.flush()
        width, height = (int(number) for number in self.process.stdout.readline().split())
        pixels = self.process.stdout.read(width * height * 3)
        return (box[0], box[1], width, height), pixels

    def close(self):
        self.process.stdin.close()
        self.process.wait(10)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def grown(box, margin):
    return (box[0] - margin, box[1] - margin, box[2] + 2 * margin, box[3] + 2 * margin)


def changed_pixels(before, after, box):
    """The pixels inside `box` (screen coordinates) that differ between two grabs of the same window."""
    (left, top, width, _), first = before
    second = after[1]
    x0, x1 = max(box[0], left), min(box[0] + box[2], left + width)
    y0, y1 = max(box[1], top), min(box[1] + box[3], top + before[0][3])
    changed = []
    for y in range(y0, y1):
        start = ((y - top) * width + x0 - left) * 3
        end = start + (x1 - x0) * 3
        if first[start:end] == second[start:end]:
            continue
        changed += [(x, y) for x in range(x0, x1)
                    if first[start + (x - x0) * 3:start + (x - x0) * 3 + 3] !=
                    second[start + (x - x0) * 3:start + (x - x0) * 3 + 3]]
    return changed


FOCUS_MARGIN = 4


def check_focus_shows(window, where, screen, steps):
    """Tab through the window: each control looks different around itself once Tab brings the focus to
    it, and again once Tab takes it away; nothing changes elsewhere. The first Tab may only make the
    focus visible where it already was."""
    frame = extents(window)
    walk = []
    for _ in range(steps):
        node = focused(window)
        if node is not None and node.getRole() in (pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TABLE_CELL):
            node = node.parent  # a list shows the focus on its frame or its current row
        walk.append((node, node and extents(node), screen.grab(frame)))
        press(TAB)
    key = lambda node: node and (node.getRole(), node.name)  # noqa: E731
    shown, unseen = set(), set()
    for step, ((node, box, before), (following, following_box, after)) in enumerate(zip(walk, walk[1:])):
        moved = key(following) != key(node)
        if following is None or not (moved or step == 0):
            continue
        near = []
        # The control Tab leaves, and the one it reaches.
        leaving = [(node, box)] if moved and node is not None else []
        for control, control_box in leaving + [(following, following_box)]:
            label = "%s %r" % (control.getRoleName(), control.name)
            near.append(grown(control_box, FOCUS_MARGIN))
            (shown if changed_pixels(before, after, near[-1]) else unseen).add(label)
        # Nothing else changes: the focus is drawn where the controls are.
        elsewhere = [point for point in changed_pixels(before, after, frame)
                     if not any(b[0] <= point[0] < b[0] + b[2] and b[1] <= point[1] < b[1] + b[3] for b in near)]
        check(not elsewhere, "%s: Tab to %r changes pixels away from the focus, first at %r" %
              (where, following.name, elsewhere[:1]))
    check(shown, where + ": Tab shows the focus on no control")
    check(not unseen - shown, "%s: no visible focus on %s" % (where, sorted(unseen - shown)))


# A menu that pops up is no child of its application on the bus: a screen reader learns of it from the
# event that it shows.
popups = []


def note_popup(event):
    if event.detail1 and event.source is not None and event.source.getRole() == pyatspi.ROLE_POPUP_MENU:
        popups.append(event.source)


pyatspi.Registry.registerEventListener(note_popup, "object:state-changed:showing")


def agent_menu():
    """Pops the agent's own menu up, as a left click on its status item does, and returns it. The status
    item is looked up each time: the application restarts the agent when it starts."""
    def shown():
        while GLib.MainContext.default().iteration(False):
            pass
        return next((menu for menu in popups if menu.getApplication().name == "VeltraneMenuBar" and
                     states(menu).contains(pyatspi.STATE_SHOWING)), None)

    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        del popups[:]
        item = status_item()
        if item:
            call(item[0], item[1], "org.kde.StatusNotifierItem", "Activate", GLib.Variant("(ii)", (10, 10)))
        menu = wait_for(shown, 2)
        if menu:
            return menu
    return None


def close_menu(menu):
    press(ESCAPE)
    return wait_for(lambda: not states(menu).contains(pyatspi.STATE_SHOWING), 5)


MENU_ITEMS = {pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM}


def menu_items(menu):
    return [node for node in menu if node is not None and node.getRole() in MENU_ITEMS]


def choose(label):
    """Opens the menu and does the action of its entry with this label through AT-SPI, as a screen reader
    does; False when there is no such entry. Qt leaves the menu open: Escape closes it."""
    menu = agent_menu()
    entries = [node for node in menu_items(menu or []) if node.name == label]
    done = False
    if entries:
        action = entries[0].queryAction()
        names = [action.getName(index).lower() for index in range(action.nActions)]
        check("press" in names, "%r has no press action: %r" % (label, names))
        done = "press" in names and action.doAction(names.index("press"))
    if menu and states(menu).contains(pyatspi.STATE_SHOWING):
        close_menu(menu)
    return done


def offers(label):
    menu = agent_menu()
    found = menu is not None and any(node.name == label for node in menu_items(menu))
    if menu:
        close_menu(menu)
    return found


def stop_application(name):
    running = application(name)
    if running is not None:
        os.kill(running.get_process_id(), 15)
        wait_for(lambda: application(name) is None, 10)


def check_agent_menu(home):
    """The agent's own menu read through AT-SPI: each entry a menu item with its name, enabled, and the
    pause/start entry named after what it does; each entry's action does what it says."""
    panel = subprocess.Popen([os.environ["VELTRANE_FAKE_WATCHER"], "--host"], stdout=subprocess.PIPE, text=True)
    check(panel.stdout.readline().strip() == "ready", "the fake panel did not start")
    agent = start(home, program=AGENT)
    try:
        check(wait_for(status_item), "the agent's status item never appears")
        menu = agent_menu()
        check(menu, "a click on the status item shows no menu on the accessibility bus")
        if not menu:
            return
        entries = menu_items(menu)
        check([node.name for node in entries] == ["Start Veltrane", "Preferences…", "About Veltrane"],
              "the menu's entries: %r" % [node.name for node in entries])
        check(any(node.getRole() == pyatspi.ROLE_SEPARATOR for node in menu), "the menu has no separator")
        for node in entries:
            label = "%s %r" % (node.getRoleName(), node.name)
            check(node.getRole() == pyatspi.ROLE_MENU_ITEM, "not a menu item: " + label)
            check(states(node).contains(pyatspi.STATE_ENABLED), "not enabled: " + label)
            # The pause/start entry says what it does by its name; no check mark contradicts it.
            check(not states(node).contains(pyatspi.STATE_CHECKED), "checked: " + label)
        check(close_menu(menu), "Escape leaves the menu open")
        # Start through the entry's action, then pause from the keyboard alone (Down to the first entry,
        # Return): the entry's name follows the state.
        check(choose("Start Veltrane"), "no entry 'Start Veltrane' to choose")
        check(wait_for(lambda: offers("Pause Veltrane"), 10), "after 'Start Veltrane' the menu offers no pause")
        menu = agent_menu()
        if menu:
            press(DOWN)
            press(RETURN)
            check(wait_for(lambda: not states(menu).contains(pyatspi.STATE_SHOWING), 5), "Return leaves the menu open")
        check(wait_for(lambda: offers("Start Veltrane"), 10), "Down and Return do not pause Veltrane")
        # Each of the others starts the application with its window. The application then stops the
        # agent (it is not to be shown in a fresh home), so the agent is started again for the next.
        for label, title in (("Preferences…", "Veltrane Preferences"), ("About Veltrane", "About Veltrane")):
            if agent.poll() is not None:
                agent = start(home, program=AGENT)
            check(choose(label), "no entry %r to choose" % label)
            check(wait_for(lambda: window_named(title) is not None and
                           states(window_named(title)).contains(pyatspi.STATE_SHOWING)),
                  "%r shows no window %r" % (label, title))
            stop_application("Veltrane")
            wait_for(lambda: agent.poll() is not None, 10)
    finally:
        # Cleaning left on would leave the daemon running; the application the agent started is no
        # child of this test.
        if agent.poll() is None and offers("Pause Veltrane"):
            choose("Pause Veltrane")
        stop_application("Veltrane")
        for program in (agent, panel):
            if program.poll() is None:
                program.terminate()
            program.wait(10)


def escape_closes(title):
    press(ESCAPE)
    check(wait_for(lambda: window_named(title) is None or
                   not states(window_named(title)).contains(pyatspi.STATE_SHOWING), 5),
          "Escape does not close " + title)

screen = Screen()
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
        check_focus_shows(window, "preferences", screen, 2 * len(names) + 2)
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
        about_controls = check_controls(about, "About")
        check_focus_shows(about, "About", screen, 2 * len(about_controls) + 2)
        images = [node for node in descendants(about) if node.name == "Veltrane logo"]
        check(images, "the logo has no name")
        check(any(node.name == "Version " + node.name.split(" ")[-1] for node in descendants(about)
                  if node.name.startswith("Version ")), "the version is not read")
        # Escape closes it from the keyboard.
        escape_closes("About Veltrane")
    veltrane.terminate()
    veltrane.wait(10)
    check_agent_menu(home)

screen.close()
check_mixed_switch()
launcher.terminate()
launcher.wait(10)
finish()

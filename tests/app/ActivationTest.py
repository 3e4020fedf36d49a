#!/usr/bin/python3
# Window activation under a Wayland compositor that offers it (Sway, tests/support/sway-session.sh),
# after another program's window took the focus:
# - a second start of the built main application, given an activation token as a desktop's launcher
#   gives one, brings the first one's window to the front;
# - "Preferences…" in the menu-bar agent's status item, clicked as a panel clicks it (over dbusmenu,
#   with the tests' FAKE panel: no desktop panel runs here), does too, with a token the agent asks of
#   Sway or with the one the panel hands over; an application it has to start gets that token.
# Sway's own view of the focus is read with swaymsg.
import json
import os
import subprocess
import tempfile
import time

from gi.repository import GLib

from scripted import AGENT, PROGRAM, check, finish, wait_for
from statusitem import call, status_item


def views(node):
    if node.get("pid") and node.get("type") in ("con", "floating_con"):
        yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from views(child)


def tree():
    reply = subprocess.run(["swaymsg", "-r", "-t", "get_tree"], capture_output=True, text=True)
    return json.loads(reply.stdout) if reply.returncode == 0 else {}


def focused_pid():
    for view in views(tree()):
        if view.get("focused"):
            return view["pid"]
    return None


def click(item, label):
    """Sends "clicked" for the menu entry with this label, as a panel does; False when there is none."""
    service, _, menu = item
    layout = call(service, menu, "com.canonical.dbusmenu", "GetLayout", GLib.Variant("(iias)", (0, -1, [])))
    for identifier, properties, _ in (layout[1][2] if layout else []):
        if properties.get("label") == label:
            event = (identifier, "clicked", GLib.Variant("i", 0), int(time.time()))
            return call(service, menu, "com.canonical.dbusmenu", "Event", GLib.Variant("(isvu)", event)) is not None
    return False


def new_token():
    token = subprocess.run([os.environ["VELTRANE_ACTIVATIONTOKEN"]], capture_output=True, text=True)
    check(token.returncode == 0 and token.stdout.strip(), "Sway gave no activation token: " + token.stderr)
    return token.stdout.strip()


def focus(pid):
    subprocess.run(["swaymsg", "[pid=%d] focus" % pid], capture_output=True)
    return wait_for(lambda: focused_pid() == pid)


def environment_of(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as variables:
            return variables.read().decode(errors="replace").split("\0")
    except OSError:
        return []


def start(home, program, *arguments, **extra):
    environment = dict(os.environ, HOME=home, LANG="C.UTF-8")
    for variable in ("LC_ALL", "LC_MESSAGES", "LANGUAGE", "XDG_ACTIVATION_TOKEN"):
        environment.pop(variable, None)
    environment.update(extra)
    return subprocess.Popen([program, *arguments], env=environment)


with tempfile.TemporaryDirectory() as home:
    first = start(home, PROGRAM)
    check(wait_for(lambda: focused_pid() == first.pid), "the preferences window never takes the focus")
    # Another program's window comes to the front.
    other = start(home, os.environ["VELTRANE_SWITCHWINDOW"], "off")
    check(wait_for(lambda: focused_pid() == other.pid), "the other window never takes the focus")
    # A second start hands over to the first instance, with its token, and ends; the first one's window
    # comes back to the front.
    second = start(home, PROGRAM, XDG_ACTIVATION_TOKEN=new_token())
    try:
        second.wait(30)
    except subprocess.TimeoutExpired:
        second.kill()
        check(False, "the second start did not end")
    check(second.returncode == 0, "the second start failed: %r" % second.returncode)
    check(first.poll() is None, "the first instance ended")
    check(wait_for(lambda: focused_pid() == first.pid, 10),
          "the first instance's window is not brought to the front (focus on pid %r)" % focused_pid())

    panel = subprocess.Popen([os.environ["VELTRANE_FAKE_WATCHER"], "--host"], stdout=subprocess.PIPE, text=True)
    check(panel.stdout.readline().strip() == "ready", "the fake panel did not start")
    agent = start(home, AGENT)
    item = wait_for(status_item)
    check(item, "the agent's status item never appears")
    if item:
        # The agent asks Sway for a token itself.
        check(focus(other.pid), "the other window does not take the focus back")
        check(click(item, "Preferences…"), "the agent's menu has no \"Preferences…\"")
        check(wait_for(lambda: focused_pid() == first.pid, 10),
              "\"Preferences…\" does not bring the window to the front (focus on pid %r)" % focused_pid())
        # The panel hands over a token for its click, as panels do for the items of Qt programs.
        check(focus(other.pid), "the other window does not take the focus back")
        call(item[0], item[1], "org.kde.StatusNotifierItem", "ProvideXdgActivationToken",
             GLib.Variant("(s)", (new_token(),)))
        check(click(item, "Preferences…"), "the agent's menu has no \"Preferences…\"")
        check(wait_for(lambda: focused_pid() == first.pid, 10),
              "\"Preferences…\" with the panel's token does not bring the window to the front (focus on pid %r)"
              % focused_pid())
        # With no application running, the one the agent starts is handed the panel's token.
        first.terminate()
        first.wait(10)
        token = new_token()
        call(item[0], item[1], "org.kde.StatusNotifierItem", "ProvideXdgActivationToken", GLib.Variant("(s)", (token,)))
        check(click(item, "Preferences…"), "the agent's menu has no \"Preferences…\"")
        started = wait_for(lambda: next((view["pid"] for view in views(tree()) if view["pid"] != other.pid), None))
        check(started and "XDG_ACTIVATION_TOKEN=" + token in environment_of(started),
              "the application the agent starts is not handed the panel's token")
        check(started and wait_for(lambda: focused_pid() == started, 10), "the started application is not in front")
        if started:
            os.kill(started, 15)
    for program in (agent, panel, other, first):
        if program.poll() is None:
            program.terminate()
            program.wait(10)

finish()

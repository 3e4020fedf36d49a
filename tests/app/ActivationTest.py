#!/usr/bin/python3
# Window activation under a Wayland compositor that offers it (Sway, tests/support/sway-session.sh):
# a second start of the built main application, given an activation token as a desktop's launcher
# gives one, brings the first one's window to the front after another program's window took the
# focus. Sway's own view of the focus is read with swaymsg.
import json
import os
import subprocess
import tempfile

from scripted import PROGRAM, check, finish, wait_for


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
    token = subprocess.run([os.environ["VELTRANE_ACTIVATIONTOKEN"]], capture_output=True, text=True)
    check(token.returncode == 0 and token.stdout.strip(), "Sway gave no activation token: " + token.stderr)
    second = start(home, PROGRAM, XDG_ACTIVATION_TOKEN=token.stdout.strip())
    try:
        second.wait(30)
    except subprocess.TimeoutExpired:
        second.kill()
        check(False, "the second start did not end")
    check(second.returncode == 0, "the second start failed: %r" % second.returncode)
    check(first.poll() is None, "the first instance ended")
    check(wait_for(lambda: focused_pid() == first.pid, 10),
          "the first instance's window is not brought to the front (focus on pid %r)" % focused_pid())
    for program in (other, first):
        program.terminate()
        program.wait(10)

finish()

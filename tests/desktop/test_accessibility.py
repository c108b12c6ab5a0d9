#!/usr/bin/python3
"""Reads and drives the configurator as a screen reader does: through the AT-SPI bus.

Starts its own Xvfb and session D-Bus, switches the desktop's accessibility on as a screen
reader's settings do, runs the program over the simulated adapter with --trace, and walks its
accessible tree with pyatspi. Keys go through the X server (xdotool); buttons and radio buttons
are worked through their accessible actions, as a screen reader's user works them. What Write
sent is read from the adapter trace on stderr.

Usage: test_accessibility.py PROGRAM    exit 0 passed, 1 failed, 77 skipped
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_desktop import SKIP, TIMEOUT, MAIN, Failure, Xvfb, xdotool  # noqa: E402

# One run per language: the texts a screen reader hears, the radio button chosen through its
# Toggle action, the list entry chosen then, and the target byte Write must send for it.
RUNS = [
    {"language": "en_US.UTF-8", "connect": "Connect", "write": "Write", "read": "Read",
     "disconnect": "Disconnect", "function": "Function %d", "mode": "%s: mode",
     "scene": "%s: scene", "device": "%s: device", "group": "%s: group",
     "target": "%s: target %s", "all": "All", "radio": "Group", "list": "group", "entry": 3,
     "target_byte": 0x80 | 3 << 1, "written": "Settings transferred successfully."},
    {"language": "de_DE.UTF-8", "connect": "Verbinden", "write": "Schreiben", "read": "Lesen",
     "disconnect": "Trennen", "function": "Funktion %d", "mode": "%s: Modus",
     "scene": "%s: Szene", "device": "%s: Gerät", "group": "%s: Gruppe",
     "target": "%s: Ziel %s", "all": "Alle", "radio": "Einzeln", "list": "device", "entry": 5,
     "target_byte": 5 << 1, "written": "Einstellungen erfolgreich übertragen."},
]
GO_TO_SCENE = 4  # Function 1's mode list: a one-button mode with a scene list


def wait_for(predicate, what, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("expected " + what)
        time.sleep(0.05)


class SessionBus:
    """A private session D-Bus; the accessibility bus is started on it when first asked for."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        if not self.address:
            raise OSError("dbus-daemon did not report an address")

    def stop(self):
        self.process.terminate()
        self.process.wait()


def switch_accessibility_on():
    """What a screen reader's setting does: toolkits then expose their widgets on the bus."""
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                         GLib.Variant("b", True))),
                  None, Gio.DBusCallFlags.NONE, -1, None)


class Program:
    def __init__(self, path, display, language):
        self.home = tempfile.mkdtemp()
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", LANG=language,
                   LC_ALL=language, LANGUAGE="", HOME=self.home)
        env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        self.lines = []
        self.process = subprocess.Popen([path, "--trace", "--simulate"], env=env,
                                        stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                        text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            self.lines.append(line.rstrip("\n"))

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def walk(node, into_lists=True):
    """`node` and its descendants; the entries inside drop-down lists only if `into_lists`."""
    yield node
    if not into_lists and node.getRoleName() == "combo box":
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, into_lists)


def states(node):
    return node.getState()


def heard(pyatspi, node):
    """What a screen reader calls a control: the names of its labels, else its own name. A
    list's own name is its current entry, so a list is known by its labels alone."""
    labels = []
    for relation in node.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    if labels or node.getRole() == pyatspi.ROLE_COMBO_BOX:
        return " ".join(labels)
    return node.name


def application(pyatspi, pid):
    desktop = pyatspi.Registry.getDesktop(0)
    desktop.clearCache()
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:  # an application that went away while we looked
            continue
    return None


class Tree:
    """The program's accessible objects, looked up by name each time: objects come and go."""

    def __init__(self, pyatspi, app):
        self.pyatspi = pyatspi
        self.app = app

    def nodes(self, into_lists=True):
        self.app.clearCache()  # nothing runs pyatspi's event loop to keep the cache fresh
        return walk(self.app, into_lists)

    def find(self, name, role=None):
        for node in self.nodes():
            if heard(self.pyatspi, node) == name and (role is None or node.getRole() == role):
                return node
        return None

    def get(self, name, role=None):
        return wait_for(lambda: self.find(name, role), "an accessible object named " + repr(name))

    def has(self, name, state):
        node = self.find(name)
        return node is not None and states(node).contains(state)

    def focused(self):
        for node in self.nodes(into_lists=False):
            if states(node).contains(self.pyatspi.STATE_FOCUSED) and node.getRole() not in (
                    self.pyatspi.ROLE_FRAME, self.pyatspi.ROLE_DIALOG, self.pyatspi.ROLE_WINDOW):
                return heard(self.pyatspi, node)
        return None


def act(node, action):
    iface = node.queryAction()
    names = [iface.getName(i) for i in range(iface.nActions)]
    if action not in names:
        raise Failure("%r offers the actions %s, not %s" % (node.name, names, action))
    iface.doAction(names.index(action))


def check_names(tree, pyatspi, what):
    """Every focusable control on the screen has a name, and no two share one. A list's entries
    are not controls of their own."""
    seen = {}
    for node in tree.nodes(into_lists=False):
        if not (states(node).contains(pyatspi.STATE_FOCUSABLE) and
                states(node).contains(pyatspi.STATE_SHOWING)):
            continue
        role, name = node.getRoleName(), heard(pyatspi, node)
        if not name.strip():
            raise Failure("%s: a focusable %s (%r) has no name" % (what, role, node.name))
        if name in seen:
            raise Failure("%s: a %s and a %s share the name %r" % (what, seen[name], role, name))
        seen[name] = role
    return seen


def written_block(program, since):
    """The four register bytes Write sent after trace line `since`: an I2C write report (02,
    0xC0 + the count of bytes after it, the gateway's address byte) to register 8 with six
    bytes, the address, the register and the block."""
    pattern = re.compile(r" write pipe 1 \d+/\d+: 02 C6 [0-9A-F]{2} 08 (.*)$")
    for line in program.lines[since:]:
        match = pattern.search(line)
        if match:
            return [int(b, 16) for b in match.group(1).split()][:4]
    return None


def run_language(path, display, pyatspi, run):
    program = Program(path, display, run["language"])
    try:
        app = wait_for(lambda: application(pyatspi, program.process.pid),
                       "the program on the accessibility bus")
        tree = Tree(pyatspi, app)
        f1, f2 = run["function"] % 1, run["function"] % 2
        tree.get(run["connect"], pyatspi.ROLE_PUSH_BUTTON)
        names = check_names(tree, pyatspi, "at start")
        for expected in [run["connect"], run["disconnect"], run["write"], run["read"]] + [
                run[field] % f for f in (f1, f2) for field in ("mode", "scene", "device", "group")
        ] + [run["target"] % (f, run["all"]) for f in (f1, f2)]:
            if expected not in names:
                raise Failure("no focusable control is named %r; names: %s" %
                              (expected, sorted(names)))
        print("ok    %s: every focusable control named, uniquely" % run["language"])

        act(tree.get(run["connect"]), "Press")
        wait_for(lambda: tree.has(run["write"], pyatspi.STATE_SENSITIVE), "Write enabled")
        print("ok    %s: Connect pressed through its action" % run["language"])

        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid",
                                 str(program.process.pid), "--name", MAIN],
                                capture_output=True, text=True, check=True,
                                env=dict(os.environ, DISPLAY=display)).stdout.split()[0]
        xdotool(display, "windowfocus", "--sync", window)

        def tab(times=1):
            """Tab pressed `times` times; the controls the focus visited."""
            visited = []
            for _ in range(times):
                before = tree.focused()
                xdotool(display, "key", "Tab")
                visited.append(wait_for(lambda: (lambda now: now != before and now)(tree.focused()),
                                        "focus to move from %s" % before))
            return visited

        # Connect, now disabled, hands the focus on to the next control.
        wait_for(lambda: tree.focused() == run["mode"] % f1, "the focus on " + run["mode"] % f1)
        for _ in range(GO_TO_SCENE):
            xdotool(display, "key", "Down")
        wait_for(lambda: tree.has(run["scene"] % f1, pyatspi.STATE_SENSITIVE),
                 "the scene list enabled by a scene mode")

        radio = run["target"] % (f1, run["radio"])
        chosen_list = run[run["list"]] % f1
        other_list = run["device" if run["list"] == "group" else "group"] % f1
        act(tree.get(radio), "Toggle")
        wait_for(lambda: tree.has(radio, pyatspi.STATE_CHECKED), radio + " checked")
        wait_for(lambda: tree.has(chosen_list, pyatspi.STATE_SENSITIVE),
                 chosen_list + " enabled by Toggle")
        if tree.has(other_list, pyatspi.STATE_SENSITIVE):
            raise Failure(other_list + " stayed enabled after Toggle")
        print("ok    %s: Toggle on %s enables %s" % (run["language"], radio, chosen_list))

        # Tab visits every enabled control once, in reading order, and comes round again.
        expected = [radio, chosen_list, run["scene"] % f1, run["mode"] % f2,
                    run["target"] % (f2, run["all"]), run["write"], run["read"],
                    run["disconnect"], run["mode"] % f1]
        visited = tab(len(expected))
        if visited != expected:
            raise Failure("Tab visited %s, expected %s" % (visited, expected))
        print("ok    %s: Tab in reading order" % run["language"])

        tab(2)
        for _ in range(run["entry"]):
            xdotool(display, "key", "Down")
        check_names(tree, pyatspi, "connected")
        since = len(program.lines)
        act(tree.get(run["write"]), "Press")
        tree.get(run["written"])
        block = wait_for(lambda: written_block(program, since),
                         "a block written; trace:\n" + "\n".join(program.lines[since:]))
        if block[1] != run["target_byte"]:
            raise Failure("Write sent target byte 0x%02x for Function 1, expected 0x%02x "
                          "(block %s)" % (block[1], run["target_byte"], block))
        print("ok    %s: Write sends the target chosen through Toggle" % run["language"])
        return True
    except Failure as failure:
        print("FAIL  %s: %s" % (run["language"], failure))
        return False
    finally:
        program.stop()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("Xvfb", "xdotool", "dbus-daemon"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (scripts/install-deps installs it)" % tool)
            return SKIP
    server = bus = None
    try:
        try:
            server = Xvfb()
            bus = SessionBus()
        except OSError as error:
            print("SKIP: no X server or session bus here: %s" % error)
            return SKIP
        os.environ["DISPLAY"] = server.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.address
        try:
            import pyatspi
        except ImportError:
            print("SKIP: pyatspi is not installed (python3-pyatspi; scripts/install-deps)")
            return SKIP
        switch_accessibility_on()
        results = [run_language(sys.argv[1], server.display, pyatspi, run) for run in RUNS]
        return 0 if all(results) else 1
    finally:
        if bus:
            bus.stop()
        if server:
            server.stop()


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Drives the configurator in a real X window with real input events at screen positions.

Starts its own Xvfb, runs the program over the simulated adapter with TMV14_UI_TRACE=1 and
reads the program's window trace (one JSON snapshot per change on stderr) to find where the
controls are and what an input did. Every input goes through the X server (xdotool uses the
XTest extension), so a control that another widget covers cannot be clicked here either.

Files are dropped on the window from DRAG_SOURCE, a window that starts a real drag when pressed.

Usage: test_desktop.py PROGRAM DRAG_SOURCE   exit 0 passed, 1 failed, 77 skipped (no X server)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
TIMEOUT = 10.0
TRACE_PREFIX = "tmv14-ui "
MAIN = "TMV14 Vorozuzeviza"


class Failure(Exception):
    pass


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp"],
            pass_fds=[write_end], stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise OSError("Xvfb did not report a display")
        self.display = ":" + number

    def stop(self):
        self.process.terminate()
        self.process.wait()


class Program:
    """The program under test and the latest snapshot of its windows."""

    def __init__(self, path, display, option, language, scale, timeout=TIMEOUT):
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", TMV14_UI_TRACE="1",
                   LANG=language, LC_ALL=language, LANGUAGE="", QT_SCALE_FACTOR=str(scale))
        self.home = tempfile.mkdtemp()
        env["HOME"] = self.home
        env["XDG_CONFIG_HOME"] = os.path.join(self.home, ".config")  # the recent files
        self.timeout = timeout  # of each wait for a window's state
        self.snapshot = None
        self.seen = set()  # classes of every window shown so far
        self.reports = []  # the adapter reports that --trace printed
        self.helpers = []  # other programs of this run, ended with it
        self.condition = threading.Condition()
        arguments = option if isinstance(option, list) else [option] if option else []
        self.process = subprocess.Popen([path, *arguments], env=env, stderr=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, text=True)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stderr:
            if line.startswith(TRACE_PREFIX):
                with self.condition:
                    self.snapshot = json.loads(line[len(TRACE_PREFIX):])
                    self.seen.update(w["class"] for w in self.snapshot["windows"])
                    self.condition.notify_all()
            elif " write pipe " in line:
                with self.condition:
                    self.reports.append(line)
        with self.condition:
            self.condition.notify_all()

    def wait(self, predicate, what):
        deadline = time.monotonic() + self.timeout
        with self.condition:
            while True:
                if self.snapshot is not None and predicate(self.snapshot):
                    return self.snapshot
                left = deadline - time.monotonic()
                if left <= 0 or (self.process.poll() is not None and not self.reader.is_alive()):
                    raise Failure("expected %s; last snapshot: %s" % (what, summary(self.snapshot)))
                self.condition.wait(min(left, 0.2))

    def stop(self):
        for process in [self.process, *self.helpers]:
            if process.poll() is None:
                process.kill()
            process.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def summary(snapshot):
    if snapshot is None:
        return "none"
    windows = [(w["class"], w["title"]) for w in snapshot["windows"]]
    return json.dumps({"windows": windows, "focus": snapshot["focus"]})


def window(snapshot, title):
    for entry in snapshot["windows"]:
        if entry["title"] == title or entry["class"] == title:
            return entry
    return None


def centre(rect):
    x, y, width, height = rect
    return x + width // 2, y + height // 2


def xdotool(display, *arguments):
    subprocess.run(["xdotool", *arguments], check=True, env=dict(os.environ, DISPLAY=display))


# Actions: each waits until its target is on the screen (and, for keys, has the keyboard), then
# sends real input there. Nothing waits for a fixed time.

def on_screen(snapshot, title):
    entry = window(snapshot, title)
    return entry is not None and entry["exposed"]


def ready(title):
    """The window `title` is mapped, active and has a focused control: a key typed now reaches it.
    An open menu takes the keys itself, with or without a focused control behind it."""
    def check(s):
        entry = window(s, title)
        return entry is not None and entry["exposed"] and entry["active"] and (
            s["focus"] != "" or entry["class"] == "QMenu")
    return check


def click_at(display, rect):
    x, y = centre(rect)
    xdotool(display, "mousemove", "--sync", str(x), str(y))
    xdotool(display, "click", "1")


def click(name):
    def act(program, display):
        def target(s):
            c = s["controls"].get(name)
            return c if c is not None and on_screen(s, c["window"]) else None
        snapshot = program.wait(target, "control %s on the screen" % name)
        click_at(display, target(snapshot)["rect"])
    return act


def choose(name, text):
    """Opens the drop-down list `name` with a click and clicks its entry `text`."""
    def act(program, display):
        click(name)(program, display)
        popup = lambda s: next((w for w in s["windows"]
                                if any(i["text"] == text for i in w.get("items", []))
                                and w["class"] != "QMenu" and w["exposed"]), None)
        snapshot = program.wait(popup, "the opened list of " + name)
        item = next(i for i in popup(snapshot)["items"] if i["text"] == text)
        click_at(display, item["rect"])
    return act


def open_menu(title):
    """Clicks the menu bar's `title`."""
    def act(program, display):
        main = lambda s: window(s, MAIN)
        snapshot = program.wait(lambda s: on_screen(s, MAIN) and "menus" in main(s),
                                "the menu bar")
        entry = next(m for m in main(snapshot)["menus"] if m["text"].replace("&", "") == title)
        click_at(display, entry["rect"])
    return act


def menu(title, command):
    """Clicks the menu bar's `title`, then the item whose command name is `command`."""
    def act(program, display):
        open_menu(title)(program, display)
        opened = lambda s: next((w for w in s["windows"] if w["class"] == "QMenu" and w["exposed"]
                                 and any(i["name"] == command for i in w.get("items", []))), None)
        snapshot = program.wait(opened, "the menu " + title)
        item = next(i for i in opened(snapshot)["items"] if i["name"] == command)
        click_at(display, item["rect"])
    return act


def press(title, text):
    """Clicks the push button `text` of the window `title`."""
    def act(program, display):
        def button(s):
            entry = window(s, title)
            return entry and entry["exposed"] and next(
                (b for b in entry["buttons"] if b["text"].replace("&", "") == text), None)
        snapshot = program.wait(button, "button %s in %s" % (text, title))
        click_at(display, button(snapshot)["rect"])
    return act


def keyboard_to(program, display, title):
    """Waits until the window `title` has the keyboard and returns the snapshot that shows it.

    Without a window manager nobody gives the keyboard back when a window closes: when none of
    the program's windows has it, it is given to `title` as a window manager would."""
    def settled(s):
        entry = window(s, title)
        return entry is not None and entry["exposed"] and (
            entry["active"] or not any(w["active"] for w in s["windows"]))
    snapshot = program.wait(settled, "window %s on the screen" % title)
    if not window(snapshot, title)["active"]:
        xdotool(display, "windowfocus", "--sync", str(window(snapshot, title)["windowId"]))
    return program.wait(ready(title), "window %s ready for keys" % title)


def key(title, *keys):
    """Types `keys` into the window `title`, each once that window has the keyboard."""
    def act(program, display):
        for name in keys:
            keyboard_to(program, display, title)
            xdotool(display, "key", name)
    return act


def tab_once(program, display, title, key):
    """Types `key` into `title` and returns the control the focus moved to."""
    snapshot = keyboard_to(program, display, title)
    before = snapshot["focus"]
    xdotool(display, "key", key)
    return program.wait(lambda s: ready(title)(s) and s["focus"] != before,
                        "focus to move from " + before)["focus"]


def tab_chain(title, length, key="Tab"):
    """Types Tab (or `key`) `length` times into `title` and keeps the focused control after each."""
    def act(program, display):
        program.chain = [tab_once(program, display, title, key) for _ in range(length)]
    return act


def tab_to(title, name):
    def act(program, display):
        for _ in range(20):
            if keyboard_to(program, display, title)["focus"] == name:
                return
            tab_once(program, display, title, "Tab")
    return act


def nothing(program, display):
    pass


def steps(*actions):
    def act(program, display):
        for action in actions:
            action(program, display)
    return act


def remove(name):
    return lambda program, display: os.remove(config_file(name))


def read_line(stream, expected):
    for line in stream:
        if line.startswith(expected):
            return line
    raise Failure("the drag source ended before saying " + expected)


def drop(name):
    """Drags the file `name` from the drag source's window onto the dialog's state icon."""
    def act(program, display):
        target = program.wait(lambda s: on_screen(s, MAIN) and s["controls"].get(DONGLE),
                              "the dialog on the screen")["controls"][DONGLE]
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb")
        source = subprocess.Popen([DRAG_SOURCE[0], config_file(name)], env=env, text=True,
                                  stdout=subprocess.PIPE)
        try:
            read_line(source.stdout, "ready")
            found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                    "^drag source$", "getwindowgeometry", "--shell"],
                                   env=env, check=True, capture_output=True, text=True).stdout
            geometry = dict(line.split("=") for line in found.split())
            xdotool(display, "mousemove", "--sync",
                    str(int(geometry["X"]) + int(geometry["WIDTH"]) // 2),
                    str(int(geometry["Y"]) + int(geometry["HEIGHT"]) // 2))
            xdotool(display, "mousedown", "1")
            read_line(source.stdout, "dragging")
            x, y = centre(target["rect"])
            for step in (8, 4, 2, 1):  # the target learns of the drag from the moves
                xdotool(display, "mousemove", "--sync", str(x - step), str(y))
            xdotool(display, "mouseup", "1")
            if read_line(source.stdout, "dropped").split()[1] == "0":
                raise Failure("the dialog did not take the drop")
        finally:
            program.helpers.append(source)  # it hands over the files after the drop
    return act


# Expected effects: each is a (description, predicate on the snapshot) pair.

def control(name, **expected):
    def check(s):
        c = s["controls"].get(name)
        return c is not None and all(c.get(k) == v for k, v in expected.items())
    return ("%s %s" % (name, expected), check)


def enabled(*names):
    return [control(name, enabled=True) for name in names]


def disabled(*names):
    return [control(name, enabled=False) for name in names]


def shown(title, label=None):
    def check(s):
        entry = window(s, title)
        return entry is not None and (label is None or label in entry["labels"])
    return ("window %s shown%s" % (title, " with " + label if label else ""), check)


def closed(title):
    return ("window %s closed" % title, lambda s: window(s, title) is None)


def focus(name):
    return ("focus on " + name, lambda s: s["focus"] == name)


def button_text(title, text):
    def check(s):
        entry = window(s, title)
        return entry is not None and any(b["text"].replace("&", "") == text
                                         for b in entry["buttons"])
    return ("a button %s in %s" % (text, title), check)


def recent_entries(*texts):
    """The open File menu lists exactly the recent files `texts`, in that order."""
    def check(s):
        for w in s["windows"]:
            if w["class"] == "QMenu" and w["exposed"]:
                return [i["text"] for i in w.get("items", [])
                        if i["name"].startswith("ID_FILE_RECENT")] == list(texts)
        return False
    return ("recent files %s" % (texts,), check)


def chain(*names):
    return ("Tab visits " + " ".join(names), lambda s: True, list(names))


def register_writes(count, address_byte="20"):
    """Exactly `count` register writes went to the gateway: checked once a box says it is done."""
    marker = ": 02 C6 %s 08 " % address_byte
    return ("%d register writes" % count,
            lambda s, program: sum(marker in r for r in program.reports) == count)


EXITED = ("program ended", None)
NO_PROGRESS = ("no progress window was ever shown", None)

FAIL, OK, WARN = "Not connected", "OK", "Not exactly one USB-Dongle"
DONGLE, GATEWAY = "IDC_STATE_DONGLE", "IDC_STATE_GATEWAY"
ALL1, SINGLE1, GROUP1 = "IDC_TARGET_ALL1", "IDC_TARGET_SINGLE1", "IDC_TARGET_GROUP1"
ALL2, SINGLE2, GROUP2 = "IDC_TARGET_ALL2", "IDC_TARGET_SINGLE2", "IDC_TARGET_GROUP2"
START_ENABLED = ["IDC_CONNECT", "IDC_MODE1", ALL1, SINGLE1, GROUP1]
START_DISABLED = ["IDC_DISCONNECT", "IDC_WRITE", "IDC_READ", "IDC_MODE2", "IDC_SCENE1",
                  "IDC_SCENE2", "IDC_DEVICE1", "IDC_DEVICE2", "IDC_GROUP1", "IDC_GROUP2",
                  ALL2, SINGLE2, GROUP2]
BOX_TITLE = "TVM14 Vorozuzeviza"

# The files the desktop rows open, in a folder of their own.
FILES = {
    "office.cfg": "[switch_0]\naddress_type=1\naddress=12\ngroup=0\ndapc_cmd=0\nmode=4\nscene=3\n"
                  "[switch_1]\naddress_type=2\naddress=0\ngroup=5\ndapc_cmd=0\nmode=3\nscene=7\n",
    # Found by its content, as a file mailed under another name.
    "B\u00fcro-Einstellungen": "[switch_0]\naddress_type=2\ngroup=9\nmode=2\n[switch_1]\nmode=0\n",
    "notes.cfg": "[general]\nname=office\n",
}
# Made by main(): the table names the files before, and other tests import this module.
FILE_FOLDER = os.path.join(tempfile.gettempdir(), "tmv14-desktop-files-%d" % os.getpid())
DRAG_SOURCE = []  # the drag source program, from the command line


def config_file(name):
    return os.path.join(FILE_FOLDER, name)


def recent(number, name):
    return "&%d %s (%s)" % (number, name, FILE_FOLDER)


# One table: ("start", options, language, scale) starts a new program run; every other row is
# (what the user does, action, expected effects).
TABLE = [
    ("start", "--simulate", "en_US.UTF-8", 1),
    ("nothing yet", nothing,
     enabled(*START_ENABLED) + disabled(*START_DISABLED) +
     [focus("IDC_CONNECT"), control(DONGLE, accessibleName="USB-Dongle: " + FAIL)]),
    ("Tab at start", tab_chain(MAIN, 3), [chain("IDC_MODE1", ALL1, "IDC_CONNECT")]),
    ("click Connect", click("IDC_CONNECT"),
     [NO_PROGRESS,
      control(DONGLE, accessibleName="USB-Dongle: " + OK, toolTip="USB-Dongle: " + OK),
      control(GATEWAY, accessibleName="DALI-Gateway: " + OK)] +
     enabled("IDC_DISCONNECT", "IDC_WRITE", "IDC_READ") + disabled("IDC_CONNECT")),
    ("click Single of Function 1", click(SINGLE1),
     [control(SINGLE1, checked=True)] + enabled("IDC_DEVICE1") + disabled("IDC_GROUP1")),
    ("click Group of Function 1", click(GROUP1),
     [control(GROUP1, checked=True)] + enabled("IDC_GROUP1") + disabled("IDC_DEVICE1")),
    ("click All of Function 1", click(ALL1),
     [control(ALL1, checked=True)] + disabled("IDC_GROUP1", "IDC_DEVICE1")),
    ("choose a 1-button mode in Function 1", choose("IDC_MODE1", "DIMMING 1-Button-Operation"),
     [control("IDC_MODE1", currentIndex=2),
      control("IDC_STATE_FUNCTION2", accessibleName="Function 2: available")] +
     enabled("IDC_MODE2", ALL2, SINGLE2, GROUP2) + disabled("IDC_SCENE2")),
    ("choose GO to scene in Function 1", choose("IDC_MODE1", "GO to scene"),
     [control("IDC_SCENE1", enabled=True, text="Go to 0", count=16)]),
    ("choose a scene", choose("IDC_SCENE1", "Go to 7"), [control("IDC_SCENE1", currentIndex=7)]),
    ("click Single of Function 2", click(SINGLE2),
     [control(SINGLE2, checked=True)] + enabled("IDC_DEVICE2") + disabled("IDC_GROUP2")),
    ("choose JUMP through scenes in Function 2", choose("IDC_MODE2", "JUMP through scenes"),
     [control("IDC_SCENE2", enabled=True, text="From 0 to 1", count=15)]),
    ("choose device 5 in Function 2", choose("IDC_DEVICE2", "5"),
     [control("IDC_DEVICE2", currentIndex=5)]),
    ("click Group of Function 2", click(GROUP2), enabled("IDC_GROUP2") + disabled("IDC_DEVICE2")),
    ("choose group 3 in Function 2", choose("IDC_GROUP2", "3"),
     [control("IDC_GROUP2", currentIndex=3)]),
    ("click Write", click("IDC_WRITE"),
     [shown(BOX_TITLE, "Settings transferred successfully.")]),
    ("Enter in the box", key(BOX_TITLE, "Return"), [closed(BOX_TITLE)]),
    ("click Single of Function 1 again", click(SINGLE1), enabled("IDC_DEVICE1")),
    ("Tab after radios were clicked", tab_chain(MAIN, 10),
     [chain("IDC_DEVICE1", "IDC_SCENE1", "IDC_MODE2", GROUP2, "IDC_GROUP2", "IDC_SCENE2",
            "IDC_WRITE", "IDC_READ", "IDC_DISCONNECT", "IDC_MODE1")]),
    ("Tab to the checked radio of Function 1", tab_chain(MAIN, 1), [chain(SINGLE1)]),
    ("Down to Group", key(MAIN, "Down"),
     [control(GROUP1, checked=True), focus(GROUP1)] + enabled("IDC_GROUP1") +
     disabled("IDC_DEVICE1")),
    ("Up back to Single", key(MAIN, "Up"),
     [control(SINGLE1, checked=True), focus(SINGLE1)] + enabled("IDC_DEVICE1") +
     disabled("IDC_GROUP1")),
    ("set Function 1 to 2-button mode", choose("IDC_MODE1", "DIMMING 2-Button-Operation"),
     disabled("IDC_MODE2", "IDC_SCENE2", "IDC_GROUP2", ALL2, SINGLE2, GROUP2) +
     [control("IDC_STATE_FUNCTION2", accessibleName="Function 2: unavailable")]),
    ("click Read", click("IDC_READ"),
     [control("IDC_MODE1", currentIndex=4), control("IDC_MODE2", currentIndex=3),
      control("IDC_SCENE1", currentIndex=7), control(GROUP2, checked=True),
      control("IDC_GROUP2", currentIndex=3)]),
    ("click Disconnect", click("IDC_DISCONNECT"),
     enabled("IDC_CONNECT") + disabled("IDC_DISCONNECT", "IDC_WRITE", "IDC_READ") +
     [control(GATEWAY, accessibleName="DALI-Gateway: " + FAIL)]),
    ("menu ? > About", menu("?", "ID_HELP_ABOUT"), [shown("About"), focus("IDC_ABOUT_OK")]),
    ("Tab in About", tab_chain("About", 3),
     [chain("IDC_LINK_DEVICE", "IDC_LINK_ADAPTER", "IDC_ABOUT_OK")]),
    ("Shift+Tab in About", tab_chain("About", 3, "shift+Tab"),
     [chain("IDC_LINK_ADAPTER", "IDC_LINK_DEVICE", "IDC_ABOUT_OK")]),
    ("click OK in About", click("IDC_ABOUT_OK"), [closed("About")]),
    ("menu ? > About again", menu("?", "ID_HELP_ABOUT"), [shown("About")]),
    ("Enter in About", key("About", "Return"), [closed("About"), shown(MAIN)]),
    ("menu ? > About, then Esc", menu("?", "ID_HELP_ABOUT"), [shown("About")]),
    ("Esc in About", key("About", "Escape"), [closed("About"), shown(MAIN)]),
    ("F1 shows About", key(MAIN, "F1"), [shown("About")]),
    ("Esc closes About", key("About", "Escape"), [closed("About"), shown(MAIN)]),
    ("Ctrl+O opens a file", key(MAIN, "ctrl+o"),
     [("a file dialog", lambda s: any(w["class"] == "QFileDialog" for w in s["windows"]))]),
    ("Esc in the open dialog", key("QFileDialog", "Escape"),
     [("file dialog closed", lambda s: all(w["class"] != "QFileDialog" for w in s["windows"]))]),
    ("menu File > Save Config", menu("File", "ID_FILE_SAVECONFIG"),
     [("a file dialog", lambda s: any(w["class"] == "QFileDialog" for w in s["windows"]))]),
    ("Esc in the file dialog", key("QFileDialog", "Escape"),
     [("file dialog closed", lambda s: all(w["class"] != "QFileDialog" for w in s["windows"]))]),
    ("menu Language > German", menu("Language", "ID_LANGUAGE_GERMAN"),
     [control("IDC_CONNECT", text="Verbinden"),
      control(DONGLE, accessibleName="USB-Dongle: Nicht verbunden")]),
    ("menu Sprache > Englisch", menu("Sprache", "ID_LANGUAGE_ENGLISH"),
     [control("IDC_CONNECT", text="Connect")]),
    ("Tab to the mode list", tab_to(MAIN, "IDC_MODE1"), [focus("IDC_MODE1")]),
    ("Enter on a drop-down list ends the program", key(MAIN, "Return"), [EXITED]),

    ("start", "--simulate=devices=none", "en_US.UTF-8", 1),
    ("click Connect with no gateway", click("IDC_CONNECT"),
     [shown(BOX_TITLE, "No DALI-Bridge found. Please check the connection.")]),
    ("click OK in the box", press(BOX_TITLE, "OK"),
     [closed(BOX_TITLE), control(DONGLE, accessibleName="USB-Dongle: " + OK),
      control(GATEWAY, accessibleName="DALI-Gateway: " + FAIL)] + enabled("IDC_CONNECT")),
    ("Esc ends the program", key(MAIN, "Escape"), [EXITED]),

    ("start", "--simulate=adapters=2", "en_US.UTF-8", 1),
    ("click Connect with two adapters", click("IDC_CONNECT"),
     [shown(BOX_TITLE, "Too many USB-Dongles found. Please connect only one.")]),
    ("Space in the box", key(BOX_TITLE, "space"),
     [closed(BOX_TITLE), control(DONGLE, accessibleName="USB-Dongle: " + WARN)]),
    ("menu File > Exit", menu("File", "ID_FILE_EXIT"), [EXITED]),

    # A slow bus: the scan shows its progress after a second and can be cancelled.
    ("start", "--simulate=devices=none,latency=50", "de_DE.UTF-8", 1),
    ("click Connect on a slow bus", click("IDC_CONNECT"),
     [("progress shown", lambda s: any(w["class"] == "QProgressDialog" for w in s["windows"]))]),
    ("Qt's own Cancel is German", nothing,
     [button_text("QProgressDialog", "Abbrechen")]),
    ("click Abbrechen", press("QProgressDialog", "Abbrechen"),
     [shown(BOX_TITLE, "Keine DALI-Bridge gefunden. Bitte die Verbindung prüfen.")]),
    ("Enter in the box", key(BOX_TITLE, "Return"),
     [closed(BOX_TITLE), closed("QProgressDialog"),
      control(GATEWAY, accessibleName="DALI-Gateway: Nicht verbunden")] +
     enabled("IDC_CONNECT")),
    ("Datei > Konfiguration Laden", menu("Datei", "ID_FILE_OPENCONFIG"),
     [("a file dialog with Abbrechen",
       lambda s: any(w["class"] == "QFileDialog" and
                     any(b["text"] == "Abbrechen" for b in w["buttons"]) for w in s["windows"])),
      control("fileTypeCombo", text="Konfigurationsdateien (*.cfg)")]),
    ("Esc in the file dialog", key("QFileDialog", "Escape"),
     [("file dialog closed", lambda s: all(w["class"] != "QFileDialog" for w in s["windows"]))]),

    ("F1 shows \u00dcber", key(MAIN, "F1"), [shown("\u00dcber")]),
    ("Esc closes \u00dcber", key("\u00dcber", "Escape"), [closed("\u00dcber"), shown(MAIN)]),

    # A shared bus, the simulator standing in for it: Connect names the device that answered and
    # the first Write asks before anything is written.
    ("start", ["--simulate=bus=/dev/i2c-1,devices=10+50", "--trace"], "en_US.UTF-8", 1),
    ("click Connect on a shared bus", click("IDC_CONNECT"),
     [shown(BOX_TITLE, "Found a device at 0x10 on /dev/i2c-1; it is taken for the DALI-Gateway.")]),
    ("click OK after Connect", press(BOX_TITLE, "OK"),
     [closed(BOX_TITLE), control(GATEWAY, accessibleName="DALI-Gateway: " + OK)] +
     enabled("IDC_WRITE")),
    ("click Write on a shared bus", click("IDC_WRITE"),
     [shown(BOX_TITLE, "Write the settings to the device at 0x10 on /dev/i2c-1?")]),
    ("click No", press(BOX_TITLE, "No"), [closed(BOX_TITLE)]),
    ("click Write again: asked again", click("IDC_WRITE"),
     [shown(BOX_TITLE, "Write the settings to the device at 0x10 on /dev/i2c-1?")]),
    ("click Yes", press(BOX_TITLE, "Yes"),
     [shown(BOX_TITLE, "Settings transferred successfully."), register_writes(1)]),
    ("click OK after the write", press(BOX_TITLE, "OK"), [closed(BOX_TITLE)]),
    ("click Write once agreed: not asked", click("IDC_WRITE"),
     [shown(BOX_TITLE, "Settings transferred successfully."), register_writes(2)]),

    ("start", ["--simulate=bus=/dev/i2c-1,devices=10", "--trace"], "de_DE.UTF-8", 1),
    ("Verbinden on a shared bus", click("IDC_CONNECT"),
     [shown(BOX_TITLE, "Gerät an 0x10 auf /dev/i2c-1 gefunden; es wird als DALI-Gateway "
                       "verwendet.")]),
    ("OK after Verbinden", press(BOX_TITLE, "OK"), [closed(BOX_TITLE)] + enabled("IDC_WRITE")),
    ("Schreiben asks in German", click("IDC_WRITE"),
     [shown(BOX_TITLE, "Die Einstellungen in das Gerät an 0x10 auf /dev/i2c-1 schreiben?"),
      button_text(BOX_TITLE, "Ja")]),
    ("click Nein", press(BOX_TITLE, "Nein"), [closed(BOX_TITLE)]),
    ("Lesen still works", click("IDC_READ"),
     [control(SINGLE1, checked=True), register_writes(0)]),

    # The gateway named: no scan of the other devices, no word after Connect, no question.
    ("start", ["--simulate=bus=/dev/i2c-1,devices=08+10", "--address=0x10", "--trace"],
     "en_US.UTF-8", 1),
    ("click Connect at a named address", click("IDC_CONNECT"),
     enabled("IDC_WRITE") + [control(GATEWAY, accessibleName="DALI-Gateway: " + OK)]),
    ("click Write at a named address", click("IDC_WRITE"),
     [shown(BOX_TITLE, "Settings transferred successfully."), register_writes(1)]),

    # Files: one named on the command line, one dropped, both then in the File menu.
    ("start", ["--simulate", config_file("office.cfg")], "en_US.UTF-8", 1),
    ("the file named at start is loaded", nothing,
     [control("IDC_MODE1", currentIndex=4), control("IDC_SCENE1", currentIndex=3),
      control(SINGLE1, checked=True), control("IDC_DEVICE1", currentIndex=12),
      control("IDC_MODE2", currentIndex=3), control(GROUP2, checked=True),
      control("IDC_GROUP2", currentIndex=5)]),
    ("drop a file without extension", drop("B\u00fcro-Einstellungen"),
     [control("IDC_MODE1", currentIndex=2), control(GROUP1, checked=True),
      control("IDC_GROUP1", currentIndex=9), control("IDC_MODE2", currentIndex=0)]),
    ("File lists both, the dropped first", open_menu("File"),
     [recent_entries(recent(1, "B\u00fcro-Einstellungen"), recent(2, "office.cfg"))]),
    ("Esc closes the menu", key("QMenu", "Escape"), []),
    ("File > the second recent file", menu("File", "ID_FILE_RECENT2"),
     [control("IDC_MODE1", currentIndex=4), control(SINGLE1, checked=True)]),
    ("a recent file that is gone", steps(remove("B\u00fcro-Einstellungen"),
                                         menu("File", "ID_FILE_RECENT2")),
     [shown(BOX_TITLE, "The file %s no longer exists. It has been taken off the list of recent "
                       "files." % config_file("B\u00fcro-Einstellungen"))]),
    ("OK in the box", key(BOX_TITLE, "Return"), [closed(BOX_TITLE)]),
    ("Datei lists the one left", steps(menu("Language", "ID_LANGUAGE_GERMAN"), open_menu("Datei")),
     [recent_entries(recent(1, "office.cfg"))]),
    ("Datei > the recent file after a change", steps(key("QMenu", "Escape"), click(ALL1),
                                                      menu("Datei", "ID_FILE_RECENT1")),
     [control(SINGLE1, checked=True), control("IDC_SCENE1", text="Gehe zu 3")]),

    # A file that holds no settings: a box says so, and the dialog stays as at start.
    ("start", ["--simulate", config_file("notes.cfg")], "de_DE.UTF-8", 1, BOX_TITLE),
    ("the box names the file and why", nothing,
     [shown(BOX_TITLE, "Die Datei %s konnte nicht ge\u00f6ffnet werden.\nSie ist keine "
                       "Konfigurationsdatei: Sie enth\u00e4lt keine Einstellungen von Funktion 1 "
                       "oder Funktion 2." % config_file("notes.cfg"))]),
    ("OK in the box", key(BOX_TITLE, "Return"),
     [closed(BOX_TITLE), control(ALL1, checked=True), control("IDC_MODE1", currentIndex=0)] +
     enabled(*START_ENABLED) + disabled(*START_DISABLED)),
    ("Datei lists no recent file", open_menu("Datei"), [recent_entries()]),

    ("start", "--simulate", "en_US.UTF-8", 2),
    ("click Connect at scale 2", click("IDC_CONNECT"),
     [control(DONGLE, pixmapRatio=2.0), control("IDC_STATE_FUNCTION2", pixmapRatio=2.0)] +
     enabled("IDC_DISCONNECT", "IDC_WRITE", "IDC_READ") + disabled("IDC_CONNECT")),
    ("click Group of Function 1 at scale 2", click(GROUP1), enabled("IDC_GROUP1")),
    ("menu ? > About at scale 2", menu("?", "ID_HELP_ABOUT"), [shown("About")]),
    ("click OK in About at scale 2", click("IDC_ABOUT_OK"), [closed("About")]),
]


def perform(program, display, action, effects):
    """Does `action` and waits for each of its `effects`; raises Failure when one does not come."""
    action(program, display)
    for effect in effects:
        if effect is EXITED:
            program.process.wait(program.timeout)
        elif effect is NO_PROGRESS:
            program.wait(lambda s: not s["controls"]["IDC_CONNECT"]["enabled"], "the scan to end")
            if "QProgressDialog" in program.seen:
                raise Failure("a progress window showed for a short scan")
        elif len(effect) == 3:
            if program.chain != effect[2]:
                raise Failure("Tab visited %s, expected %s" % (program.chain, effect[2]))
        elif effect[1].__code__.co_argcount == 2:
            with program.condition:
                if not effect[1](program.snapshot, program):
                    raise Failure("expected %s; the reports: %s" % (effect[0], program.reports))
        else:
            program.wait(effect[1], effect[0])


def run(path):
    failures = []
    program = display = server = None
    try:
        for row in TABLE:
            if row[0] == "start":
                _, simulate, language, scale, *first = row
                if program:
                    program.stop()
                if server:
                    server.stop()
                server = Xvfb()
                display = server.display
                program = Program(path, display, simulate, language, scale)
                first = first[0] if first else MAIN
                program.wait(ready(first), "window %s on the screen with the keyboard" % first)
                print("== %s %s scale %s" % (" ".join(simulate) if isinstance(simulate, list)
                                             else simulate, language, scale))
                continue
            what, action, effects = row
            if failures and failures[-1][0] is program:
                continue  # the rest of this run depends on the failed step
            try:
                perform(program, display, action, effects)
                print("ok    %s" % what)
            except (Failure, subprocess.TimeoutExpired) as failure:
                print("FAIL  %s: %s" % (what, failure))
                failures.append((program, what))
    finally:
        if program:
            program.stop()
        if server:
            server.stop()
    return 1 if failures else 0


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    DRAG_SOURCE.append(sys.argv[2])
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (scripts/install-deps installs it)" % tool)
            return SKIP
    try:
        Xvfb().stop()
    except OSError as error:
        print("SKIP: Xvfb cannot start here: %s" % error)
        return SKIP
    os.mkdir(FILE_FOLDER, 0o700)
    for name, content in FILES.items():
        with open(config_file(name), "w", encoding="ascii") as file:
            file.write(content)
    try:
        return run(sys.argv[1])
    finally:
        shutil.rmtree(FILE_FOLDER, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

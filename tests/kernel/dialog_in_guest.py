#!/usr/bin/env python3
"""Drives the configurator in a real X window inside the kernel lab's guest.

kernel_lab.py runs it in the host's root file system, which the guest mounts read-only, so Qt, X
and the fonts are the host's while the adapter and the I2C bus belong to the guest's kernel. It
starts Xvfb, the program and its window trace as tests/desktop/test_desktop.py does, runs one
scenario with real input, prints a line per step and, once the program has ended, its exit code.

Usage: dialog_in_guest.py PROGRAM SCENARIO [ARGUMENT]
  connect-read-write   the USB adapter; its gateway holds the lab's office.cfg
  pull PID             the USB adapter; once connected, the adapter's emulator PID is ended
  bus /dev/i2c-N       --bus on that node: Connect names the device found, Write asks first
exit 0 passed, 1 failed
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "desktop"))
import test_desktop as desktop  # noqa: E402
from test_desktop import (BOX_TITLE, DONGLE, EXITED, GATEWAY, GROUP2, MAIN, OK,  # noqa: E402
                          SINGLE1, choose, click, closed, control, disabled, enabled, key, press,
                          shown)

# A sanitized build reports leaks at exit as exit code 1; libdbus's own is not ours.
HERE = os.path.dirname(os.path.abspath(__file__))
os.environ["LSAN_OPTIONS"] = "suppressions=" + os.path.join(HERE, "lsan_suppressions.txt")

# Under TCG on a busy machine the first start, with nothing yet cached, took over a minute.
TIMEOUT = 180.0
LOST = "Connection lost"

CONNECT = ("click Connect", click("IDC_CONNECT"),
           [control(DONGLE, accessibleName="USB-Dongle: " + OK),
            control(GATEWAY, accessibleName="DALI-Gateway: " + OK)] +
           enabled("IDC_DISCONNECT", "IDC_WRITE", "IDC_READ") + disabled("IDC_CONNECT"))


def end_process(pid):
    def act(program, display):
        os.kill(pid, signal.SIGTERM)
    return act


# scenario: argument -> (the program's option, steps)
SCENARIOS = {
    "connect-read-write": lambda _: (None, [
        CONNECT,
        # The gateway holds Function 1 GO to scene 0 on device 6, Function 2 on group 5.
        ("click Read", click("IDC_READ"),
         [control("IDC_MODE1", currentIndex=4), control(SINGLE1, checked=True),
          control("IDC_DEVICE1", currentIndex=6), control(GROUP2, checked=True),
          control("IDC_GROUP2", currentIndex=5)]),
        ("choose a 2-button mode in Function 1", choose("IDC_MODE1", "DIMMING 2-Button-Operation"),
         disabled("IDC_MODE2")),
        ("click Write", click("IDC_WRITE"),
         [shown(BOX_TITLE, "Settings transferred successfully.")]),
        ("Enter in the box", key(BOX_TITLE, "Return"), [closed(BOX_TITLE)]),
        ("Esc ends the program", key(MAIN, "Escape"), [EXITED]),
    ]),
    "pull": lambda pid: (None, [
        CONNECT,
        ("pull the adapter", end_process(int(pid)),
         [shown(LOST, "The connection was interrupted.\nAll unsaved data will be lost.\n"
                      "Please check the USB connection.")]),
        ("click OK in the warning", press(LOST, "OK"), [EXITED]),
    ]),
    # A bus may carry other devices: Connect names the one that answered, the first Write asks.
    "bus": lambda node: ("--bus=" + node, [
        ("click Connect", click("IDC_CONNECT"),
         [shown(BOX_TITLE, "Found a device at 0x10 on %s; it is taken for the DALI-Gateway." % node)]),
        ("click OK after Connect", press(BOX_TITLE, "OK"),
         [closed(BOX_TITLE), control(DONGLE, accessibleName="USB-Dongle: " + OK),
          control(GATEWAY, accessibleName="DALI-Gateway: " + OK)] + enabled("IDC_WRITE")),
        ("click Write", click("IDC_WRITE"),
         [shown(BOX_TITLE, "Write the settings to the device at 0x10 on %s?" % node)]),
        ("click Yes", press(BOX_TITLE, "Yes"),
         [shown(BOX_TITLE, "Settings transferred successfully.")]),
    ]),
}


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[2] not in SCENARIOS:
        print(__doc__)
        return 2
    option, steps = SCENARIOS[sys.argv[2]](sys.argv[3] if len(sys.argv) == 4 else None)
    began = time.monotonic()
    server = desktop.Xvfb()
    program = desktop.Program(sys.argv[1], server.display, option, "en_US.UTF-8", 1, TIMEOUT)
    steps = [("start", desktop.nothing, [("the main dialog on the screen with the keyboard",
                                          desktop.ready(MAIN))])] + steps
    try:
        for what, action, effects in steps:
            desktop.perform(program, server.display, action, effects)
            print("ok    %-45s %5.1f s" % (what, time.monotonic() - began), flush=True)
            began = time.monotonic()
    except (desktop.Failure, subprocess.TimeoutExpired) as failure:
        print("FAIL  %s: %s" % (what, failure))
        return 1
    finally:
        ended = program.process.poll()
        program.stop()
        server.stop()
    if ended is not None:
        print("the program ended with exit code %d" % ended)
    return 0


if __name__ == "__main__":
    sys.exit(main())

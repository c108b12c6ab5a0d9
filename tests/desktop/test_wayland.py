#!/usr/bin/env python3
"""The configurator on a Wayland compositor: weston's headless backend, Qt's wayland platform.

The main window must map with the app id tmv14-configurator (weston's protocol log tells), the
program must print no warning on stderr, and a screenshot taken through weston's screenshooter
(allowed because weston runs with --debug) must show the window, not an empty screen.

Usage: test_wayland.py PROGRAM      exit 0 passed, 1 failed, 77 skipped (no weston)
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_desktop import SKIP, Failure  # noqa: E402

TIMEOUT = 60.0
SHOWN_COLOURS = 16  # an empty screen has one; the dialog's text and icons have hundreds
APP_ID = "tmv14-configurator"
SOCKET = "tmv14-wayland-test"
# No panel and a black background: an empty screen is one colour.
WESTON_INI = "[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff000000\n"


def wait_for(predicate, what, process=None):
    deadline = time.monotonic() + TIMEOUT
    while not predicate():
        if process is not None and process.poll() is not None:
            raise Failure("expected %s; the process ended with %d" % (what, process.returncode))
        if time.monotonic() > deadline:
            raise Failure("expected " + what)
        time.sleep(0.05)


def png_colours(path, enough):
    """The number of distinct pixel values of an 8-bit, non-interlaced PNG, counted up to one
    more than `enough`."""
    with open(path, "rb") as file:
        data = file.read()
    position, header, compressed = 8, None, b""
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        position += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or interlace != 0 or colour_type not in (2, 6):
        raise Failure("screenshot in an unexpected PNG format %s" % (header,))
    size = 3 if colour_type == 2 else 4
    raw = zlib.decompress(compressed)
    stride = width * size
    previous = bytearray(stride)
    colours = set()
    for row in range(height):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - size] if i >= size else 0
            up, up_left = previous[i], previous[i - size] if i >= size else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + predictor) & 0xFF
        colours.update(bytes(line[i:i + size]) for i in range(0, stride, size))
        if len(colours) > enough:
            break
        previous = line
    return len(colours)


def run(program):
    work = tempfile.mkdtemp()
    os.chmod(work, 0o700)
    env = dict(os.environ, XDG_RUNTIME_DIR=work, HOME=work, LANG="C.UTF-8", LC_ALL="C.UTF-8")
    for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON"):
        env.pop(name, None)
    with open(os.path.join(work, "weston.ini"), "w") as file:
        file.write(WESTON_INI)
    log = os.path.join(work, "weston.log")
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--use-pixman", "--socket=" + SOCKET, "--debug",
         "--width=800", "--height=600", "--config=" + os.path.join(work, "weston.ini"),
         "--log=" + log, "--logger-scopes=log,proto"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    client = None
    try:
        wait_for(lambda: os.path.exists(os.path.join(work, SOCKET)), "weston's socket", weston)
        client_env = dict(env, WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland")
        stderr_path = os.path.join(work, "stderr")
        with open(stderr_path, "w") as stderr:
            client = subprocess.Popen([program, "--simulate"], env=client_env,
                                      stdout=subprocess.DEVNULL, stderr=stderr)

        def protocol_log():
            with open(log, errors="replace") as file:
                return file.read()

        wait_for(lambda: 'set_app_id("%s")' % APP_ID in protocol_log(),
                 "the app id %s in weston's protocol log" % APP_ID, client)
        # Mapped: a buffer committed on the toplevel's surface after the compositor configured it.
        wait_for(lambda: "xdg_surface" in protocol_log() and ".ack_configure(" in protocol_log()
                 and ".attach(wl_buffer@" in protocol_log(), "the window mapped", client)
        print("ok    window mapped with app id " + APP_ID)

        shot_dir = os.path.join(work, "shots")
        os.mkdir(shot_dir)

        def screenshot():
            subprocess.run(["weston-screenshooter"], env=client_env, cwd=shot_dir, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shots = sorted(os.listdir(shot_dir))
            return os.path.join(shot_dir, shots[-1]) if shots else None

        # Qt draws after mapping; a screenshot of a window still empty is taken again.
        wait_for(lambda: png_colours(screenshot(), SHOWN_COLOURS) > SHOWN_COLOURS,
                 "a screenshot that shows the window", client)
        print("ok    screenshot shows the window")

        client.terminate()
        client.wait(TIMEOUT)
        with open(stderr_path, errors="replace") as file:
            output = file.read().strip()
        if output:
            raise Failure("the program printed on stderr:\n" + output)
        print("ok    nothing on stderr")
        return 0
    except Failure as failure:
        print("FAIL  %s" % failure)
        return 1
    finally:
        if client and client.poll() is None:
            client.kill()
            client.wait()
        weston.terminate()
        weston.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    for tool in ("weston", "weston-screenshooter"):
        if not shutil.which(tool):
            print("SKIP: %s is not installed (scripts/install-deps installs weston)" % tool)
            return SKIP
    return run(sys.argv[1])


if __name__ == "__main__":
    sys.exit(main())

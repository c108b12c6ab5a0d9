#!/usr/bin/env python3
"""What a blind user hears: the configurator worked by keyboard alone under the Orca screen reader.

Starts its own Xvfb with a window manager, a session D-Bus (the AT-SPI bus starts on it), a
speech-dispatcher whose only output module writes each utterance to a file instead of a sound
card, and Orca with fresh settings. Keys go through the X server (xdotool), as a person's do.
After each key the test waits for Orca to fall quiet and checks what it said.

Usage: test_orca.py PROGRAM [TRANSCRIPT_FOLDER]
    exit 0 passed, 1 failed, 77 skipped (Orca, speech-dispatcher or a window manager missing)
What Orca said after each step is printed; with TRANSCRIPT_FOLDER it is also written there as
orca-en_US.txt and orca-de_DE.txt.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_desktop import SKIP, Failure, Xvfb  # noqa: E402

QUIET = 1.5  # seconds without a new utterance: Orca has said all it will say about a key
DEADLINE = 30.0  # for what a key must make Orca say; Orca under load takes seconds at times
ORCA_START = 60.0

# One run per language: what each step must make Orca say. Every text is the program's own.
RUNS = [
    {"language": "en_US.UTF-8", "window": "TMV14 Vorozuzeviza", "connect": "Connect",
     "mode_list": "Function 1: mode", "first_mode": "DIMMING 2-Button-Operation",
     "second_mode": "ON/OFF 2-Button-Operation", "one_button": "DIMMING 1-Button-Operation",
     "function2_on": "Function 2: available", "function2_off": "Function 2: unavailable",
     "connected": "USB-Dongle: OK", "gateway": "DALI-Gateway: OK",
     "disconnect": "Disconnect", "disconnected": "USB-Dongle: Not connected",
     "read": "Read", "read_done": "Settings read from the DALI-Gateway.",
     "write": "Write", "written": "Settings transferred successfully.",
     "file": "File", "help": "Help", "about": "About",
     "about_box": ["About dialog", "Version 1.1.", "© USB-I2C adapter maker"],
     "link": "https://tmv14.example link",
     "scan": "Searching for the DALI-Gateway: address", "cancel": "Cancel"},
    {"language": "de_DE.UTF-8", "window": "TMV14 Vorozuzeviza", "connect": "Verbinden",
     "mode_list": "Funktion 1: Modus", "first_mode": "DIMMEN 2-Tast-Bedienung",
     "second_mode": "EIN/AUS 2-Tast-Bedienung", "one_button": "DIMMEN 1-Tast-Bedienung",
     "function2_on": "Funktion 2: verfügbar", "function2_off": "Funktion 2: nicht verfügbar",
     "connected": "USB-Dongle: OK", "gateway": "DALI-Gateway: OK",
     "disconnect": "Trennen", "disconnected": "USB-Dongle: Nicht verbunden",
     "read": "Lesen", "read_done": "Einstellungen aus dem DALI-Gateway gelesen.",
     "write": "Schreiben", "written": "Einstellungen erfolgreich übertragen.",
     "file": "Datei", "help": "Hilfe", "about": "Über",
     "about_box": ["Über Dialog", "Version 1.1.", "© Hersteller des USB-I2C-Adapters"],
     "link": "https://tmv14.example Verknüpfung",
     "scan": "DALI-Gateway wird gesucht: Adresse", "cancel": "Abbrechen"},
]


def missing_tools():
    tools = ["orca", "speech-dispatcher", "openbox", "xdotool", "xprop", "dbus-daemon", "gdbus"]
    missing = [tool for tool in tools if not shutil.which(tool)]
    if not os.path.exists(GENERIC_MODULE):
        missing.append(GENERIC_MODULE)
    return missing


GENERIC_MODULE = "/usr/lib/speech-dispatcher-modules/sd_generic"

# speech-dispatcher's generic module runs this for every utterance; speech-dispatcher puts the
# text, its single quotes escaped, in place of $DATA.
SPEECHD_CONF = """\
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
LanguageDefaultModule "en" "capture"
LanguageDefaultModule "de" "capture"
AudioOutputMethod "libao"
LogLevel 3
LogDir "{folder}"
"""
CAPTURE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> '{transcript}'"
GenericCmdDependency "printf"
AddVoice "en" "MALE1" "capture"
AddVoice "de" "MALE1" "capture"
DefaultVoice "capture"
GenericLanguage "en" "en" "utf-8"
GenericLanguage "de" "de" "utf-8"
GenericMaxChunkLength 1000
"""

# Orca's own script, run without its check for another Orca of the same user: a user's own
# screen reader must neither stop this test nor be stopped by it. Its debug log is
# line-buffered, so that a failure shows what Orca saw up to then.
ORCA_LAUNCHER = """\
import runpy, sys
from orca import debug
debug.debugLevel = debug.LEVEL_INFO
debug.debugFile = open(sys.argv[1], "w", buffering=1)
main = runpy.run_path("/usr/bin/orca", run_name="orca_script")["main"]
main.__globals__["otherOrcas"] = lambda: []
sys.argv = ["orca", "--user-prefs", sys.argv[2]]
sys.exit(main())
"""


class Desktop:
    """Xvfb, a window manager, a session D-Bus with accessibility on, speech-dispatcher
    capturing speech to a file, and Orca, for one language."""

    def __init__(self, language):
        self.folder = tempfile.mkdtemp(prefix="tmv14-orca-")
        self.transcript = os.path.join(self.folder, "speech.txt")
        open(self.transcript, "w").close()
        self.processes = []
        self.xvfb = Xvfb()
        home = os.path.join(self.folder, "home")
        runtime = os.path.join(self.folder, "runtime")
        for path in (home, runtime):
            os.makedirs(path, mode=0o700)
        self.env = dict(os.environ, DISPLAY=self.xvfb.display, HOME=home,
                        XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                        XDG_DATA_HOME=os.path.join(home, ".local/share"),
                        # Orca takes its language from LANGUAGE; speech-dispatcher stops on a
                        # locale the system has not generated, as the test's often are.
                        LANG="C.UTF-8", LC_ALL="C.UTF-8", LANGUAGE=language.split("_")[0],
                        GSETTINGS_BACKEND="memory",
                        NO_AT_BRIDGE="0", QT_QPA_PLATFORM="xcb",
                        QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.env.pop("WAYLAND_DISPLAY", None)
        try:
            self._start_window_manager()
            self._start_session_bus()
            self._start_speech()
            self._start_orca()
        except BaseException:
            self.stop()
            raise

    def start(self, arguments, **extra_env):
        process = subprocess.Popen(arguments, env=dict(self.env, **extra_env),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(process)
        return process

    def _start_window_manager(self):
        self.start(["openbox", "--sm-disable"])
        self._wait(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in subprocess.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, text=True,
            capture_output=True).stdout, "the window manager to start", 10)

    def _start_session_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, text=True, env=self.env)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        # What a screen reader's setting does: toolkits put their widgets on the AT-SPI bus.
        for name in ("IsEnabled", "ScreenReaderEnabled"):
            subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus",
                            "--object-path", "/org/a11y/bus", "--method",
                            "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", name,
                            "<true>"], env=self.env, check=True, stdout=subprocess.DEVNULL)

    def _start_speech(self):
        # No sound card: libao's null driver takes what the module would play.
        with open(os.path.join(self.env["HOME"], ".libao"), "w") as file:
            file.write("default_driver=null\n")
        config = os.path.join(self.folder, "speechd")
        os.makedirs(os.path.join(config, "modules"))
        with open(os.path.join(config, "speechd.conf"), "w") as file:
            file.write(SPEECHD_CONF.format(folder=self.folder))
        with open(os.path.join(config, "modules", "capture.conf"), "w") as file:
            file.write(CAPTURE_CONF.format(transcript=self.transcript))
        socket = os.path.join(self.folder, "speechd.sock")
        self.start(["speech-dispatcher", "--run-single", "--config-dir", config,
                    "--socket-path", socket, "--timeout", "0",
                    "--pid-file", os.path.join(self.folder, "speechd.pid")])
        self._wait(lambda: os.path.exists(socket), "speech-dispatcher to start", 10)
        self.env["SPEECHD_ADDRESS"] = "unix_socket:" + socket

    def _start_orca(self):
        self.orca_log = os.path.join(self.folder, "orca-debug.txt")
        prefs = os.path.join(self.folder, "orca-prefs")
        os.makedirs(prefs)
        self.orca = self.start(["/usr/bin/python3", "-c", ORCA_LAUNCHER, self.orca_log, prefs])
        # Orca greets the user once it listens to the keyboard and speaks.
        self._wait(lambda: self.utterances(), "Orca to start speaking", ORCA_START)
        self.quiet()

    def _wait(self, predicate, what, timeout):
        deadline = time.monotonic() + timeout
        while not predicate():
            if time.monotonic() > deadline:
                raise Failure("waited in vain for " + what)
            if self.processes and self.processes[-1].poll() is not None:
                raise Failure("a helper ended while waiting for %s: %s" % (
                    what, self.processes[-1].args))
            time.sleep(0.05)

    def utterances(self):
        with open(self.transcript, encoding="utf-8", errors="replace") as file:
            return [line.rstrip("\n") for line in file if line.strip()]

    def quiet(self, since=None, until=None, what=None):
        """Waits until Orca has said nothing for QUIET seconds (and, when `until` is given, has
        said something it accepts); returns what was said after `since` utterances."""
        since = len(self.utterances()) if since is None else since
        deadline = time.monotonic() + DEADLINE
        count, changed = -1, time.monotonic()
        while True:
            said = self.utterances()[since:]
            if len(said) != count:
                count, changed = len(said), time.monotonic()
            heard = until is None or until(" ".join(said))
            if heard and time.monotonic() - changed >= QUIET:
                return said
            if time.monotonic() > deadline:
                if heard:
                    return said
                raise Failure("Orca did not say %s; it said %r" % (what, said))
            time.sleep(0.1)

    def press(self, *keys, until=None, what=None):
        since = len(self.utterances())
        subprocess.run(["xdotool", "key", "--delay", "150", *keys], env=self.env, check=True)
        return self.quiet(since, until, what)

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.xvfb.stop()
        shutil.rmtree(self.folder, ignore_errors=True)


def says(*texts):
    """Accepts what was said when it holds every one of `texts`."""
    return lambda said: all(text in said for text in texts)


class Session:
    """The program under Orca in one language, and a transcript of what was heard."""

    def __init__(self, desktop, program, run, setup):
        self.desktop = desktop
        self.run = run
        self.lines = []
        self.since = len(desktop.utterances())
        self.process = desktop.start([program, "--simulate" + setup], LANG=run["language"],
                                     LC_ALL=run["language"])
        self.expect("start", [], says(run["window"], run["connect"]),
                    "the window and its focused Connect button")

    def expect(self, step, keys, until, what):
        if keys:
            said = self.desktop.press(*keys, until=until, what=what)
        else:
            said = self.desktop.quiet(self.since, until, what)
        self.lines.append("[%s] %s" % (step, " | ".join(said)))
        return said

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


def tab_round(session):
    """Tab through every stop until the first comes round again."""
    first = None
    for stop in range(1, 30):
        said = session.expect("Tab %d" % stop, ["Tab"], lambda said: said != "", "something")
        if said == first:
            return
        first = first or said
    raise Failure("Tab never came round again")


def tab_to(session, name, until, what, key="Tab"):
    """Tab until Orca names `name`; what it said there must satisfy `until`."""
    for _ in range(20):
        said = session.expect("%s to %s" % (key, name), [key], lambda said: said != "",
                              "something")
        if name in " ".join(said):
            if not until(" ".join(said)):
                raise Failure("at %s Orca did not say %s; it said %r" % (name, what, said))
            return
    raise Failure("Tab never reached %s" % name)


def check_language(program, run, transcripts):
    lines = []
    desktop = Desktop(run["language"])
    try:
        session = Session(desktop, program, run, "")
        try:
            tab_to(session, run["mode_list"], says(run["first_mode"]), "the mode list's value")
            session.expect("Down", ["Down"], says(run["second_mode"]), "the new value")
            session.expect("Down to a one-button mode", ["Down"],
                           says(run["one_button"], run["function2_on"]),
                           "the value and that Function 2 is available")
            session.expect("Up to a two-button mode", ["Up"],
                           says(run["second_mode"], run["function2_off"]),
                           "the value and that Function 2 is unavailable")
            session.expect("Down", ["Down"], says(run["one_button"], run["function2_on"]),
                           "the value and that Function 2 is available")
            tab_to(session, run["connect"], says(run["connect"]), "Connect", key="shift+Tab")
            session.expect("Connect", ["space"], says(run["connected"], run["gateway"]),
                           "the result of Connect")
            tab_round(session)
            tab_to(session, run["read"], says(run["read"]), "Read")
            session.expect("Read", ["space"], says(run["read_done"]), "the result of Read")
            tab_to(session, run["write"], says(run["write"]), "Write", key="shift+Tab")
            session.expect("Write", ["space"], says(run["written"]), "Write's box")
            session.expect("close the box", ["Return"], says(run["write"]), "Write again")
            # Alt alone takes the keyboard to the menu bar.
            session.expect("Alt", ["alt"], says(run["file"]), "the File menu")
            session.expect("Left to the help menu", ["Left"], says(run["help"]), "the help menu")
            session.expect("Down into it", ["Down"], says(run["about"]), "its entry")
            session.expect("About", ["Return"], says(*run["about_box"]),
                           "the About box, its version and the adapter maker")
            tab_to(session, "https://tmv14.example", says(run["link"]), "the link as a link")
            session.expect("close About", ["Escape"], says(run["write"]), "Write again")
            tab_to(session, run["disconnect"], says(run["disconnect"]), "Disconnect")
            session.expect("Disconnect", ["space"], says(run["disconnected"]),
                           "the result of Disconnect")
        finally:
            session.stop()
            lines += session.lines
        session = Session(desktop, program, run, "=devices=none,latency=50")
        try:
            session.expect("Connect on a slow bus", ["space"],
                           says(run["scan"], run["cancel"]), "the scan window")
        finally:
            session.stop()
            lines += session.lines
    finally:
        print("What Orca said, %s:\n  %s" % (run["language"], "\n  ".join(lines)))
        if transcripts:
            path = os.path.join(transcripts, "orca-%s.txt" % run["language"].split(".")[0])
            with open(path, "w", encoding="utf-8") as file:
                file.write("\n".join(lines) + "\n")
        desktop.stop()


def main():
    # ctest's time-out: the helpers still end with the test.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    if len(sys.argv) not in (2, 3):
        print(__doc__, file=sys.stderr)
        return 2
    missing = missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP
    program = os.path.abspath(sys.argv[1])
    transcripts = sys.argv[2] if len(sys.argv) == 3 else None
    failures = []
    for run in RUNS:
        try:
            check_language(program, run, transcripts)
            print("ok %s" % run["language"])
        except Failure as failure:
            failures.append("%s: %s" % (run["language"], failure))
            print("FAILED %s: %s" % (run["language"], failure))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Completes tmv14ctl command lines in a bash child with the bash completion the package installs.

The commands and the mode names it offers are compared with what `tmv14ctl --help` lists, so a
command or a mode added to the tool and not to the completion is caught.
Usage: test_completion.py COMPLETION_SCRIPT TMV14CTL
"""

import glob
import os
import re
import subprocess
import sys
import tempfile

COMPLETE = r"""
source "$1"
# compopt works only while readline completes; here it notes what it was asked.
compopt() { printf 'compopt %s\n' "$*"; }
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
_tmv14ctl
printf '%s\n' "${COMPREPLY[@]}"
"""


def complete(script, line, folder):
    """The candidates for the end of `line` and the compopt options asked for."""
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", COMPLETE, "bash", script, line],
                            capture_output=True, text=True, cwd=folder, check=True)
    lines = [line for line in result.stdout.splitlines() if line]
    options = [line.split()[-1] for line in lines if line.startswith("compopt ")]
    return sorted(line for line in lines if not line.startswith("compopt ")), options


def listed_by_help(tmv14ctl):
    text = subprocess.run([tmv14ctl, "--help"], capture_output=True, text=True, check=True).stdout
    section = re.search(r"^SUBCOMMANDS:\n((?:  .*\n)+)", text, re.M | re.I)
    commands = sorted(line.split()[0] for line in section.group(1).splitlines())
    modes = sorted(re.search(r"dimming-2(?:, [a-z0-9-]+)+", text).group(0).split(", "))
    return commands, modes


def main():
    script, tmv14ctl = sys.argv[1:3]
    commands, modes = listed_by_help(tmv14ctl)
    nodes = sorted(glob.glob("/dev/i2c-*"))
    with tempfile.TemporaryDirectory() as folder:
        for name in ("office.cfg", "notes.txt"):
            open(os.path.join(folder, name), "w").close()
        os.mkdir(os.path.join(folder, "sites"))
        # (words typed, the last being completed; candidates; compopt options asked for)
        # (the line typed up to the cursor; the candidates that may replace the word readline
        # completes, which starts after the last space or "="; compopt options asked for)
        table = [
            ("tmv14ctl ", commands, []),
            ("tmv14ctl --simulate wr", ["write"], []),
            ("tmv14ctl write --d", ["--dry-run"], []),
            ("tmv14ctl --json commission office.cfg --c", ["--count"], []),
            ("tmv14ctl --s", ["--simulate", "--simulate="], []),
            ("tmv14ctl --b", ["--bus="], ["nospace"]),
            ("tmv14ctl write --f1 ", modes, ["nospace"]),
            ("tmv14ctl encode --f1 on-off-1 --f2 go", ["go-to-scene"], ["nospace"]),
            ("tmv14ctl write --f1 go-to-scene,",
             ["go-to-scene,all", "go-to-scene,device=", "go-to-scene,group=",
              "go-to-scene,scene="], ["nospace"]),
            ("tmv14ctl write --f1 go-to-scene,scene=3,g", ["3,group="], ["nospace"]),
            ("tmv14ctl verify ", ["office.cfg", "sites"], ["filenames"]),
            ("tmv14ctl read --save o", ["office.cfg"], ["filenames"]),
            ("tmv14ctl decode ", [], []),
            ("tmv14ctl --bus=", nodes, []),
            ("tmv14ctl --bus /dev/i2c-", nodes, []),
        ]
        failed = 0
        for line, expected, options in table:
            got, asked = complete(script, line, folder)
            if got != sorted(expected) or asked != options:
                failed += 1
                print("FAIL  %r: offered %r with %r, expected %r with %r"
                      % (line, got, asked, sorted(expected), options))
    print("%d of %d completions as expected" % (len(table) - failed, len(table)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

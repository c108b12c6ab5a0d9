#!/usr/bin/env python3
"""The options each program's --help lists are the ones its manual page describes, and tmv14ctl's
bash completion offers them all. --help is made from the programs' own option tables (the
connection kinds among them), so a kind or an option added there and not to the manual pages or
the completion is caught.
Usage: test_option_lists.py CONFIGURATOR CONFIGURATOR_MAN TMV14CTL TMV14CTL_MAN COMPLETION
"""

import re
import subprocess
import sys

LONG_OPTION = re.compile(r"--([a-z][a-z0-9-]*)")


def listed_by_help(program):
    """The long options of the option lines of `program --help`, up to the first blank line after
    them."""
    text = subprocess.run([program, "--help"], capture_output=True, text=True, check=True,
                          env={"QT_QPA_PLATFORM": "offscreen"}).stdout
    options = set()
    for line in text.splitlines():
        # An option line starts with its option, e.g. "  -h,--help" or "  --bus=/dev/i2c-N".
        match = re.match(r"\s+(?:-[a-z],\s*)?--([a-z][a-z0-9-]*)", line)
        if match:
            options.add(match.group(1))
    return options


def described_by_manual(page):
    """The long options the OPTIONS section of a manual page source gives an entry each."""
    text = open(page, encoding="utf-8").read().replace("\\-", "-")
    section = re.search(r"^\.SH OPTIONS\n(.*?)(?=^\.SH )", text, re.M | re.S).group(1)
    tags = re.findall(r"^\.TP\n(.*)$", section, re.M)
    return {option for tag in tags for option in LONG_OPTION.findall(tag)}


def offered_by_completion(script):
    """The long options the completion offers after `tmv14ctl --`."""
    complete = r"""
source "$1"
compopt() { :; }
COMP_LINE="tmv14ctl --"
COMP_POINT=${#COMP_LINE}
_tmv14ctl
printf '%s\n' "${COMPREPLY[@]}"
"""
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", complete, "bash", script],
                            capture_output=True, text=True, check=True)
    return {option for line in result.stdout.split() for option in LONG_OPTION.findall(line)}


def main():
    configurator, configurator_man, tmv14ctl, tmv14ctl_man, completion = sys.argv[1:6]
    failed = 0

    def compare(what, got, expected):
        nonlocal failed
        if got != expected:
            failed += 1
            print("FAIL  %s: %s lacks %s, has besides %s"
                  % (what, sorted(got), sorted(expected - got), sorted(got - expected)))

    for program, page in ((configurator, configurator_man), (tmv14ctl, tmv14ctl_man)):
        compare(page, described_by_manual(page), listed_by_help(program))
    compare(completion, offered_by_completion(completion), listed_by_help(tmv14ctl))
    print("%d of 3 option lists as --help's" % (3 - failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

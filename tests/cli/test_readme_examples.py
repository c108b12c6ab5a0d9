#!/usr/bin/env python3
"""Runs each example command of the README and of the manual pages' EXAMPLES, in the order
written, in one fresh folder, as a user would type it there.

An example that needs hardware runs with --simulate in place of the adapter or --bus node;
`commission`, which goes on until Ctrl-C, runs for one gateway (--count 1); with --plan, on a
plan of one gateway written where it is missing. A
tmv14-configurator example passes once its dialog is on the (offscreen) screen.

Usage: test_readme_examples.py BIN_DIR README MANUAL...    exit 0 passed, 1 failed
"""

import os
import shlex
import subprocess
import sys
import tempfile

PROGRAMS = ("tmv14ctl", "tmv14-configurator")
HARDWARE = {"list", "scan", "read", "write", "verify", "commission"}
TIMEOUT = 60


def readme_examples(path):
    """The commands of the indented code blocks that start one of the programs."""
    with open(path, encoding="utf-8") as text:
        for line in text:
            words = line.split()
            # A synopsis, with its [optional] parts, is no example.
            if line.startswith("    ") and words and words[0] in PROGRAMS and not any(
                    w.startswith("[") for w in words):
                yield line.strip()


def manual_examples(path):
    """The command lines between .nf and .fi under .SH EXAMPLES; other lines show files."""
    inside = shown = False
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.rstrip("\n")
            if line.startswith(".SH"):
                inside = line == ".SH EXAMPLES"
            elif inside and line in (".nf", ".fi"):
                shown = line == ".nf"
            elif inside and shown and line.split() and line.split()[0] in PROGRAMS:
                yield line.replace("\\-", "-").strip()


def simulated(words):
    """The words with --simulate in place of the hardware: a --bus node or the USB adapter."""
    # --address and -y name or agree to a device on a bus; the simulator has no other.
    rest = [w for w in words[1:]
            if not w.startswith(("--bus=", "--address=")) and w not in ("-y", "--yes")]
    for option in ("--bus", "--address"):
        if option in rest:
            index = rest.index(option)
            del rest[index:index + 2]
    return [words[0], "--simulate"] + rest


def run_tool(bin_dir, words, folder):
    command = next((w for w in words[1:] if w in HARDWARE), None)
    if command is not None:
        words = simulated(words)
    if command == "commission" and "--plan" in words:
        # A plan of the .cfg an earlier example saved, one gateway on the simulated bench.
        plan = os.path.join(folder, words[words.index("--plan") + 1])
        if not os.path.exists(plan):
            with open(plan, "w", encoding="utf-8") as out:
                out.write("label;config\n1.04 Office west;office.cfg\n")
        words = ["--simulate=bench=ok" if w == "--simulate" else w for w in words]
    elif command == "commission" and "--count" not in words:
        words = words + ["--count", "1"]
    done = subprocess.run([os.path.join(bin_dir, words[0])] + words[1:], cwd=folder,
                          capture_output=True, text=True, timeout=TIMEOUT)
    if done.returncode != 0:
        return "FAIL", "exit %d: %s%s" % (done.returncode, done.stdout, done.stderr)
    return "ok", " ".join(words)


def run_program(bin_dir, words, folder):
    if "--help" in words or "--version" in words:
        return run_tool(bin_dir, words, folder)
    words = simulated(words) + ["-platform", "offscreen"]
    env = dict(os.environ, TMV14_UI_TRACE="1", QT_QPA_PLATFORM="offscreen")
    process = subprocess.Popen([os.path.join(bin_dir, words[0])] + words[1:], cwd=folder,
                               env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True)
    shown = False
    lines = []
    try:
        # The window trace prints its first snapshot once the dialog is up; the pipe closing
        # first means the program ended.
        for line in process.stderr:
            if line.startswith("tmv14-ui "):
                shown = True
                break
            lines.append(line)
    finally:
        process.kill()
        process.wait()
    if not shown:
        return "FAIL", "no dialog; exit %s: %s" % (process.returncode, "".join(lines))
    return "ok", " ".join(words)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bin_dir, readme, manuals = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3:]
    examples = list(readme_examples(readme))
    for manual in manuals:
        examples += list(manual_examples(manual))
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for example in examples:
            words = shlex.split(example, comments=True)
            run = run_tool if words[0] == "tmv14ctl" else run_program
            try:
                verdict, detail = run(bin_dir, words, folder)
            except subprocess.TimeoutExpired:
                verdict, detail = "FAIL", "still running after %d s" % TIMEOUT
            print("%-5s %s  (%s)" % (verdict, example, detail.strip()))
            passed += verdict == "ok"
            failed += verdict == "FAIL"
    print("%d passed, %d failed" % (passed, failed))
    if passed == 0:
        print("FAIL: no example found")
        return 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

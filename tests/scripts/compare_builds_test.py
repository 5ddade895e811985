#!/usr/bin/env python3
"""scripts/compare-builds on a tree of stand-ins: a Linux `harkwave` that
prints fixed outputs, and a Windows tree whose `wine-run` behaves as told
(the same bits, a failure, Wine failing to start it, a one-off or a lasting
difference, a hang). What the script says must tell each apart: a program
that failed or hung is a failure with its exit status, its standard error and
its last lines, never a bare difference, and a difference shows its lines and
whether it came again.

    compare_builds_test.py SCRIPT WORKDIR
"""
import os
import shutil
import stat
import subprocess
import sys

FEATURES = "second,meanZeroCrossings\n0,59.859999999999999\n1,57.240000000000002\n2,55.5\n"
REPORT = "time,value\n0,92\n10000000,92\n20000000,85\n"

# The Linux build: the reference outputs.
NATIVE = f"""#!/bin/sh
case "$1" in
features) printf '%s' '{FEATURES}' ;;
analyze) printf '%s' '{REPORT}' ;;
esac
"""

# The Windows tree's runner: $1 is the program, its behaviour is in the file
# `mode` beside it; `runs` counts the runs of harkwave.exe.
WINE_RUN = f"""#!/bin/sh
tree=$(dirname "$0")
mode=$(cat "$tree/mode")
runs=$(($(cat "$tree/runs" 2>/dev/null || echo 0) + 1))
echo "$runs" >"$tree/runs"
case "$1" in
*harkwave-host.exe) printf '%s' '{REPORT}'; exit 0 ;;
esac
case "$mode" in
same) printf '%s' '{FEATURES}' ;;
fail) printf 'second,meanZeroCrossings\\n0,59.859999999999999\\n'
      echo "wine: could not load kernel32.dll, status c0000135" >&2; exit 5 ;;
wine) echo "Application could not be started, or no application associated with the specified file."
      echo "ShellExecuteEx failed: Internal error."; exit 1 ;;
killed) kill -9 $$ ;;
hang) exec sleep 60 ;;
once) if [ "$runs" -eq 1 ]; then printf '%s' '{FEATURES}' | sed 's/^1,57.24/1,57.25/'
      else printf '%s' '{FEATURES}'; fi ;;
always) printf '%s' '{FEATURES}' | sed 's/^2,55.5/2,55.25/' ;;
esac
"""


def write(path, text, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    if executable:
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def make_root(script, root, mode):
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.join(root, "scripts"))
    shutil.copy(script, os.path.join(root, "scripts", "compare-builds"))
    # Not audio: sox makes no 48000 Hz copy of it, so there is one input.
    write(os.path.join(root, "samples", "harkwave-sample.wav"), "not audio\n")
    write(os.path.join(root, "build", "cli", "harkwave"), NATIVE, executable=True)
    tree = os.path.join(root, "build-mingw64")
    write(os.path.join(tree, "wine-run"), WINE_RUN, executable=True)
    write(os.path.join(tree, "cli", "harkwave.exe"), "")
    write(os.path.join(tree, "windows", "harkwave-host", "harkwave-host.exe"), "")
    write(os.path.join(tree, "mode"), mode)


# mode, exit status, texts that must be in the output, texts that must not,
# files that must be kept (in build/compare-builds/kept).
CASES = [
    ("same", 0, ["1 inputs, 3 seconds", ": 0 differences or failures"], ["DIFFERENT", "FAILED"], []),
    ("fail", 1,
     ["FAILED (exit status 5): build-mingw64 harkwave.exe features",
      "stderr: wine: could not load kernel32.dll, status c0000135", ": 1 differences or failures"],
     ["DIFFERENT"], ["1-build-mingw64.features", "1-build-mingw64.features.err"]),
    # Wine that could not start the program says so on standard output.
    ("wine", 1,
     ["FAILED (exit status 1): build-mingw64 harkwave.exe features",
      "stdout: ShellExecuteEx failed: Internal error."], ["DIFFERENT"], ["1-build-mingw64.features"]),
    ("killed", 1, ["FAILED (ended by signal 9): build-mingw64 harkwave.exe features"], ["DIFFERENT"], []),
    ("hang", 1, ["FAILED (ended at the limit of 1 s): build-mingw64 harkwave.exe features"], ["DIFFERENT"], []),
    ("once", 1,
     ["DIFFERENT: build-mingw64 harkwave.exe features", "< 1,57.240000000000002", "> 1,57.25",
      "run again: the same as Linux (a difference that came once)"],
     ["FAILED", "2,55"],
     ["1-native.features", "1-build-mingw64.features", "1-build-mingw64.features.again"]),
    ("always", 1,
     ["DIFFERENT: build-mingw64 harkwave.exe features", "< 2,55.5", "> 2,55.25", "run again: the same difference"],
     ["FAILED", "came once"], ["1-build-mingw64.features.again"]),
]


def main():
    script, workdir = sys.argv[1], sys.argv[2]
    failures = []
    for mode, status, present, absent, kept in CASES:
        root = os.path.join(workdir, mode)
        make_root(script, root, mode)
        env = dict(os.environ, COMPARE_BUILDS_TIMEOUT="1")
        run = subprocess.run([os.path.join(root, "scripts", "compare-builds")], cwd=root, env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=90)
        said = run.stdout
        problems = []
        if run.returncode != status:
            problems.append(f"exit status {run.returncode}, not {status}")
        problems += [f"missing {text!r}" for text in present if text not in said]
        problems += [f"unexpected {text!r}" for text in absent if text in said]
        kept_dir = os.path.join(root, "build", "compare-builds", "kept")
        problems += [f"not kept: {name}" for name in kept
                     if not os.path.isfile(os.path.join(kept_dir, name))]
        if problems:
            failures.append(f"{mode}: " + "; ".join(problems) + "\n" + said)
    for failure in failures:
        print("FAIL", failure)
    print(f"{len(CASES) - len(failures)} of {len(CASES)} cases passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

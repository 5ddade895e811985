#!/usr/bin/env python3
"""The layout check finds what it is there to find, on small made-up trees."""
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layout.py")


def tree(files):
    root = tempfile.mkdtemp()
    for path, text in files.items():
        os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
        with open(os.path.join(root, path), "w") as f:
            f.write(text)
    return root


def check(files):
    run = subprocess.run([sys.executable, CHECK, tree(files)], capture_output=True, text=True)
    return run.returncode, run.stdout


# Enough code elsewhere that no folder of a case is over a fifth by itself.
FILLER = {f"{part}/filler.cpp": "int x;\n" * 40 for part in
          ("platform", "results", "analysis", "host", "input", "outputs", "cli")}
CASES = [
    ("a sound tree", {"input/a.h": "", "outputs/b.cpp": '#include "input/a.h"\n'}, 0, ""),
    ("an upward include", {"input/a.h": '#include "outputs/b.h"\n', "outputs/b.h": ""}, 1, "of the higher outputs/"),
    ("the core on the platform", {"host/a.cpp": '#include "platform/p.h"\n', "platform/p.h": ""}, 1,
     "portable core includes"),
    ("a path from the file's folder", {"input/a.cpp": '#include "a.h"\n', "input/a.h": ""}, 1,
     "is not named from the root"),
    ("one folder too large", {"cli/big.cpp": "int y;\n" * 400}, 1, "more than a fifth"),
    ("windows parts in order", {"windows/filter/f.cpp": '#include "windows/framework/u.h"\n',
                                "windows/framework/u.h": ""}, 0, ""),
    ("windows parts upside down", {"windows/framework/u.cpp": '#include "windows/filter/f.h"\n',
                                   "windows/filter/f.h": ""}, 1, "of the higher windows/filter/"),
]

failures = 0
for name, files, status, words in CASES:
    got_status, out = check({**FILLER, **files})
    if got_status != status or words not in out:
        failures += 1
        print(f"FAIL {name}: exit {got_status}, expected {status} with {words!r}\n{out}")
print(f"{len(CASES) - failures} of {len(CASES)} cases as expected")
sys.exit(1 if failures else 0)

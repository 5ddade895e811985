#!/usr/bin/python3
"""Measures what each class tends to be: runs `harkwave features` on every
recording of a labelled set (one folder per kind of content, as
make_labelled_set.py writes it) and prints, per kind, the share of its seconds
in each class and the mean confidence, as a Markdown table.

    evaluation/measure_classes.py SET [HARKWAVE]    # HARKWAVE: default build/cli/harkwave
"""

import csv
import io
import os
import subprocess
import sys
from collections import Counter, defaultdict

CLASSES = (1, 2, 3)


def seconds_of(harkwave, path):
    out = subprocess.run([harkwave, "features", "--quiet", path], check=True, capture_output=True, text=True).stdout
    return [(int(row["classId"]), float(row["confidence"])) for row in csv.DictReader(io.StringIO(out))]


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    root = sys.argv[1]
    harkwave = sys.argv[2] if len(sys.argv) == 3 else os.path.join("build", "cli", "harkwave")
    counts = defaultdict(Counter)
    confidence = defaultdict(float)
    for kind in sorted(os.listdir(root)):
        folder = os.path.join(root, kind)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            for class_id, c in seconds_of(harkwave, os.path.join(folder, name)):
                counts[kind][class_id] += 1
                confidence[kind] += c
    print("| content | seconds | class 1 | class 2 | class 3 | mean confidence |")
    print("|---|---:|---:|---:|---:|---:|")
    for kind, tally in counts.items():
        total = sum(tally.values())
        shares = " | ".join(f"{100.0 * tally[c] / total:.0f}%" for c in CLASSES)
        print(f"| {kind.replace('-', ' ')} | {total} | {shares} | {confidence[kind] / total:.2f} |")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Measures what each class tends to be with `harkwave score`: every recording
of a labelled set (one folder per kind of content, as make_labelled_set.py
and make_real_set.py write them) is labelled wholly as its kind, and one
`harkwave score` run over the whole set counts the seconds. Prints, as
Markdown, the share of each kind's seconds in each class (the contingency
table, before smoothing) and, for each class, the kind the best mapping lets
it stand for with its precision and recall (a score run with that class alone
mapped).

    evaluation/measure_classes.py SET [HARKWAVE]    # HARKWAVE: default build/cli/harkwave
"""

import json
import os
import subprocess
import sys
import tempfile

AUDIO = (".wav", ".flac", ".ogg", ".mp3", ".opus")


def recordings(root):
    """(kind, path) of every recording, kinds in byte order of their folders."""
    for kind in sorted(os.listdir(root)):
        folder = os.path.join(root, kind)
        if not os.path.isdir(folder):
            continue
        for name in sorted(os.listdir(folder)):
            if name.lower().endswith(AUDIO):
                yield kind.replace("-", " "), os.path.join(folder, name)


def score(harkwave, root, *options):
    """The JSON of one score run, each recording paired with a reference of its kind."""
    with tempfile.TemporaryDirectory() as refs:
        pairs = []
        for index, (kind, path) in enumerate(recordings(root)):
            reference = os.path.join(refs, f"{index}.csv")
            with open(reference, "w", encoding="utf-8") as f:
                # Longer than any recording: score takes only the seconds reported.
                f.write(f"start,end,label\n0,1000000,\"{kind}\"\n")
            pairs.append(f"{path}={reference}")
        out = subprocess.run([harkwave, "score", "--json", "--quiet", *options, *pairs], check=True,
                             capture_output=True, text=True).stdout
    return json.loads(out)


def percent(part, whole):
    return f"{100.0 * part / whole:.0f}%" if whole else "-"


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    harkwave = sys.argv[2] if len(sys.argv) == 3 else os.path.join("build", "cli", "harkwave")
    document = score(harkwave, sys.argv[1])
    seconds = document["set"]["seconds"]
    print("| content | seconds | class 1 | class 2 | class 3 |")
    print("|---|---:|---:|---:|---:|")
    for kind, counts in seconds["contingency"].items():
        if kind == "other":
            continue
        total = sum(counts)
        print(f"| {kind} | {total:.0f} | " + " | ".join(percent(n, total) for n in counts) + " |")
    print()
    # Each class on its own under the best mapping: score with that class alone mapped.
    print("| class | stands for (best mapping) | precision | recall |")
    print("|---|---|---:|---:|")
    for class_id, label in document["mapping"].items():
        alone = score(harkwave, sys.argv[1], "--map", f"{class_id}={label}")["set"]["seconds"]
        row = next(item for item in alone["labels"] if item["label"] == label)
        cells = [f"{row[k]:.2f}" if row[k] is not None else "-" for k in ("precision", "recall")]
        print(f"| {class_id} | {label} | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""`harkwave score` end to end: references found by pair, folder and file id,
audio and result files as inputs, the three forms agreeing, and every
reference problem refused with exit status 2 before anything is analysed.

    score_command_test.py HARKWAVE SAMPLE WORK
"""

import csv
import io
import json
import os
import shutil
import subprocess
import sys

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAILED:", what)


def result_file(classes):
    lines = ["1", "0", str(len(classes))] + [f"0,{len(classes)},{len(classes)},{c},0.9" for c in classes]
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(harkwave, *args):
    return subprocess.run([harkwave, "score", *args], capture_output=True, text=True)


def main():
    harkwave, sample, work = sys.argv[1:4]
    os.makedirs(f"{work}/refs", exist_ok=True)
    write(f"{work}/a.result", result_file([1, 1, 2, 2, 3]))
    write(f"{work}/b.result", result_file([3, 3, 1]))
    # a: speech 0-2, music 2-5; b: music 0-2 then nothing (other).
    write(f"{work}/refs/a.TextGrid",
          'File type = "ooTextFile"\nObject class = "TextGrid"\n\n0\n5\n<exists>\n1\n"IntervalTier"\n"content"\n'
          '0\n5\n2\n0\n2\n"speech"\n2\n5\n"music"\n')
    write(f"{work}/refs/b.csv", "start,end,label\n0,2,music\n")
    write(f"{work}/both.rttm", "SEGMENT a 1 0 2 <NA> <NA> speech <NA> <NA>\nSEGMENT a 1 2 3 <NA> <NA> music <NA> <NA>\n"
                               "SEGMENT b 1 0 2 <NA> <NA> music <NA> <NA>\n")

    # The same labels by folder, by pairs and by one RTTM of file ids give the same scores.
    mapping = ["--map", "1=speech,2=music,3=music"]
    by_folder = run(harkwave, "--json", "--reference-dir", f"{work}/refs", *mapping, f"{work}/a.result", f"{work}/b.result")
    by_pairs = run(harkwave, "--json", *mapping, f"{work}/a.result={work}/refs/a.TextGrid",
                   f"{work}/b.result={work}/refs/b.csv")
    by_ids = run(harkwave, "--json", "--reference", f"{work}/both.rttm", *mapping, f"{work}/a.result", f"{work}/b.result")
    check(by_folder.returncode == 0, f"--reference-dir: {by_folder.stderr}")
    doc = json.loads(by_folder.stdout)
    for other, how in ((by_pairs, "pairs"), (by_ids, "file ids")):
        check(other.returncode == 0 and json.loads(other.stdout)["set"] == doc["set"], f"{how} score as the folder does")
    # Hand-checked: a is all right; b's seconds 0,1 are music as class 3 (right), second 2 is other as class 1 (wrong).
    seconds = doc["set"]["seconds"]
    check(seconds["contingency"] == {"music": [0, 2, 3], "speech": [2, 0, 0], "other": [1, 0, 0]},
          f"set contingency {seconds['contingency']}")
    check(seconds["accuracy"] == 7 / 8, f"accuracy {seconds['accuracy']}")
    check(doc["target"] == "speech" and seconds["detection"] == {"target": "speech", "miss": 0, "falseAlarm": 1,
                                                                "targetTime": 2, "rate": 0.5},
          f"detection {seconds.get('detection')}")
    check([i["name"] for i in doc["inputs"]] == [f"{work}/a.result", f"{work}/b.result"], "inputs in order")
    check(doc["mappingChosen"] == "given", "the mapping is the one given")

    # Without --map the best mapping is chosen and said.
    best = run(harkwave, "--json", "--reference-dir", f"{work}/refs", f"{work}/a.result", f"{work}/b.result")
    check(json.loads(best.stdout)["mapping"] == {"1": "speech", "2": "music", "3": "music"}, "best mapping")
    check("the best mapping on the whole set: 1=speech,2=music,3=music" in best.stderr, f"mapping said: {best.stderr}")

    # CSV carries the same numbers, one a row.
    as_csv = run(harkwave, "--csv", "--reference-dir", f"{work}/refs", *mapping, f"{work}/a.result", f"{work}/b.result")
    rows = list(csv.DictReader(io.StringIO(as_csv.stdout)))
    found = {(r["scope"], r["input"], r["resolution"], r["measure"], r["reference"], r["predicted"]): r["value"] for r in rows}
    check(found.get(("set", "", "seconds", "accuracy", "", "")) == "0.875", "CSV accuracy")
    check(found.get(("set", "", "frames", "contingency", "music", "class 3")) == "3", "CSV frame contingency")
    check(found.get(("input", f"{work}/b.result", "seconds", "false_alarm", "speech", "")) == "1", "CSV false alarm")

    # The table names each input with its reference, then the set.
    table = run(harkwave, "--reference-dir", f"{work}/refs", *mapping, f"{work}/a.result", f"{work}/b.result").stdout
    check(f"{work}/a.result against {work}/refs/a.TextGrid" in table and "whole set (2 inputs)" in table, "table heads")

    # Audio is analysed on the fly: the bundled sample, 26 seconds.
    write(f"{work}/sample.csv", "0,8.5,speech\n8.5,12,silence\n12,26,music\n")
    audio = run(harkwave, "--json", "-q", "--reference", f"{work}/sample.csv", sample)
    check(audio.returncode == 0 and json.loads(audio.stdout)["set"]["reportedSeconds"] == 26, f"audio: {audio.stderr}")

    # Input that is converted says so on standard error, unless -q.
    if shutil.which("sox"):
        converted = f"{work}/sample-22050.wav"
        subprocess.run(["sox", "-V1", sample, "-r", "22050", converted], check=True)
        for command in (["analyze"], ["score", "--reference", f"{work}/sample.csv"]):
            loud = subprocess.run([harkwave, *command, converted], capture_output=True, text=True)
            quiet = subprocess.run([harkwave, *command, "-q", converted], capture_output=True, text=True)
            check("converted to 44100 Hz" in loud.stderr, f"{command[0]} says it converts: {loud.stderr}")
            check(quiet.returncode == 0 and "converted" not in quiet.stderr and quiet.stdout == loud.stdout,
                  f"{command[0]} -q says nothing of it: {quiet.stderr}")

    # Problems with references: exit status 2 and the reason, nothing analysed.
    refused = [
        ((f"{work}/a.result",), "score needs a reference: --reference REF, --reference-dir DIR or INPUT=REF"),
        (("--reference-dir", f"{work}/refs", f"{work}/c.result"), "no reference for c in"),
        (("--reference", f"{work}/refs/b.csv", f"{work}/a.result", f"{work}/b.result"), "is one labelling"),
        (("--reference", f"{work}/missing.rttm", f"{work}/a.result"), "missing.rttm: No such file or directory"),
        (("--reference", f"{work}/a.result", f"{work}/a.result"), "cannot tell the format"),
        (("--map", "1=speech,1=music", "--reference", f"{work}/both.rttm", f"{work}/a.result"), "--map: class 1 is named twice"),
        (("--collar", "-1", "--reference", f"{work}/both.rttm", f"{work}/a.result"), "--collar takes seconds"),
        (("--tier", "words", "--reference", f"{work}/refs/a.TextGrid", f"{work}/a.result"), "has no tier \"words\""),
        (("--reference", f"{work}/both.rttm", f"{work}/a.result", sample), "none for \"harkwave-sample\""),
    ]
    write(f"{work}/c.result", result_file([1]))
    # A pair whose input is missing fails as a missing input, and the others are still scored.
    missing = run(harkwave, "--json", f"{work}/a.result={work}/refs/a.TextGrid", f"{work}/gone.wav={work}/refs/b.csv")
    check(missing.returncode == 1 and "gone.wav" in missing.stderr and
          len(json.loads(missing.stdout)["inputs"]) == 1, f"a missing input of a pair: {missing.stderr}")
    for args, message in refused:
        got = run(harkwave, *args)
        check(got.returncode == 2 and message in got.stderr and got.stdout == "",
              f"{' '.join(args)}: status {got.returncode}, {got.stderr.strip()}")

    print(f"{len(FAILURES)} failures")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())

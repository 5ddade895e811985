#!/usr/bin/python3
"""`harkwave score` against the NIST scorer md-eval.pl (Debian's sctk) on
speech/non-speech: random references of SPEAKER lines whose boundaries are
multiples of 10 ms, random hypotheses given as result files, a UEM inside
the reported seconds, collars of 0 and 0.25 s. md-eval gets the hypothesis
as SPEAKER lines for the seconds of class 1 (written here from the result
file, not by harkwave); the missed and false-alarm speech times must equal
harkwave's frame scores to md-eval's printed 0.01 s.

    against_md_eval.py HARKWAVE WORK [MD_EVAL]    # exit 77 without md-eval.pl
"""

import json
import os
import random
import re
import shutil
import subprocess
import sys

MD_EVAL = "/usr/lib/sctk/bin/md-eval.pl"


def result_file(classes):
    """One segment from second 0, one record per second."""
    lines = ["1", "0", str(len(classes))]
    lines += [f"0,{len(classes)},{len(classes)},{c},0.9" for c in classes]
    return "\n".join(lines) + "\n"


def runs(classes, wanted):
    start = None
    for s, c in enumerate(classes + [None]):
        if c == wanted and start is None:
            start = s
        elif c != wanted and start is not None:
            yield start, s
            start = None


def case(rng, seconds):
    classes = []
    while len(classes) < seconds:
        classes += [rng.choice((1, 2, 3))] * rng.randint(1, 6)
    classes = classes[:seconds]
    # Speech segments apart by at least 10 ms, in hundredths of a second.
    speech = []
    t = rng.randint(0, 300)
    while t < seconds * 100:
        length = rng.randint(1, 700)
        speech.append((t, min(t + length, seconds * 100 + 200)))
        t += length + rng.randint(1, 400)
    # md-eval divides by the scored speech time: a UEM of at least 3 s.
    start = rng.randint(0, seconds * 100 - 300)
    uem = (start, rng.randint(start + 300, seconds * 100))
    return classes, speech, uem


def md_eval(md, work, collar):
    out = subprocess.run(["perl", md, "-r", f"{work}/ref.rttm", "-s", f"{work}/hyp.rttm", "-u", f"{work}/case.uem",
                          "-c", str(collar)], capture_output=True, text=True, check=True).stdout
    found = {}
    for key, name in (("MISSED SPEECH", "miss"), ("FALARM SPEECH", "falseAlarm"), ("SCORED SPEECH", "target")):
        match = re.search(key + r" =\s+([0-9.]+) secs", out)
        found[name] = float(match.group(1)) if match else None
    return found


def main():
    harkwave, work = sys.argv[1], sys.argv[2]
    md = sys.argv[3] if len(sys.argv) > 3 else MD_EVAL
    if not os.path.exists(md) or shutil.which("perl") is None:
        print(f"skipped: {md} not found (Debian's sctk package)")
        return 77
    os.makedirs(work, exist_ok=True)
    rng = random.Random(20270102)
    failures = 0
    compared = 0
    total = {"miss": 0.0, "falseAlarm": 0.0}
    for number in range(24):
        seconds = rng.randint(5, 90)
        classes, speech, uem = case(rng, seconds)
        with open(f"{work}/case.result", "w") as f:
            f.write(result_file(classes))
        with open(f"{work}/ref.rttm", "w") as f:
            for start, end in speech:
                f.write(f"SPEAKER case 1 {start / 100:.2f} {(end - start) / 100:.2f} <NA> <NA> spk{number % 3} <NA>\n")
        with open(f"{work}/hyp.rttm", "w") as f:
            for start, end in runs(classes, 1):
                f.write(f"SPEAKER case 1 {start}.00 {end - start}.00 <NA> <NA> hyp <NA>\n")
        with open(f"{work}/case.uem", "w") as f:
            f.write(f"case 1 {uem[0] / 100:.2f} {uem[1] / 100:.2f}\n")
        for collar in (0, 0.25):
            got = subprocess.run([harkwave, "score", "--json", "--map", "1=speech", "--reference", f"{work}/ref.rttm",
                                  "--uem", f"{work}/case.uem", "--collar", str(collar), f"{work}/case.result"],
                                 capture_output=True, text=True)
            if got.returncode != 0:
                print(f"case {number}: harkwave score failed ({got.returncode}): {got.stderr}")
                failures += 1
                continue
            frames = json.loads(got.stdout)["set"]["frames"]
            ours = frames.get("detection", {"miss": 0, "falseAlarm": 0, "targetTime": 0})
            theirs = md_eval(md, work, collar)
            compared += 1
            total["miss"] += ours["miss"]
            total["falseAlarm"] += ours["falseAlarm"]
            for name in ("miss", "falseAlarm", "target"):
                mine = ours["targetTime" if name == "target" else name]
                other = theirs[name] if theirs[name] is not None else 0.0
                if abs(mine - other) > 0.005 + 1e-9:
                    print(f"case {number}, collar {collar}: {name} {mine:.2f} s here, {other:.2f} s by md-eval")
                    failures += 1
    print(f"{compared} comparisons with md-eval ({total['miss']:.2f} s missed and {total['falseAlarm']:.2f} s "
          f"false alarm in all), {failures} differences")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())

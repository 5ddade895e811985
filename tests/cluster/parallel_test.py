#!/usr/bin/env python3
"""The GNU parallel recipe end to end: scripts/harkwave-parallel runs N
shards of a list; a second run after an interruption resumes and loses or
duplicates nothing.

    parallel_test.py HARKWAVE RECIPE SIGNALS WORK

Exits 77 (skipped, saying why) only when GNU parallel is not installed.
"""

import collections
import filecmp
import json
import os
import shutil
import subprocess
import sys
import unittest

HARKWAVE, RECIPE, SIGNALS, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
SHARDS = 3


def log_records(out, after=None):
    """The records of every task's log (those past `after`'s counts, when given)."""
    records = []
    for name in sorted(os.listdir(os.path.join(out, "logs"))):
        if name.endswith(".jsonl"):
            with open(os.path.join(out, "logs", name)) as f:
                lines = f.readlines()
            records += [json.loads(line) for line in lines[(after or {}).get(name, 0):]]
    return records


def log_lengths(out):
    lengths = {}
    for name in os.listdir(os.path.join(out, "logs")):
        with open(os.path.join(out, "logs", name)) as f:
            lengths[name] = len(f.readlines())
    return lengths


def joblog(out):
    with open(os.path.join(out, "logs", "parallel.joblog")) as f:
        rows = [line.rstrip("\n").split("\t") for line in f][1:]
    return {row[-1].split("--shard ")[1].split()[0]: int(row[6]) for row in rows}


class ParallelRecipe(unittest.TestCase):
    def setUp(self):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(os.path.join(WORK, "in"))
        signals = sorted(f for f in os.listdir(SIGNALS) if f.endswith(".wav"))
        self.paths = []
        for i in range(8):
            path = os.path.join(WORK, "in", f"{i:02d} {signals[i % len(signals)]}")  # names with spaces
            shutil.copyfile(os.path.join(SIGNALS, signals[i % len(signals)]), path)
            self.paths.append(path)
        self.list = os.path.join(WORK, "list.txt")
        with open(self.list, "w") as f:
            f.write("".join(p + "\n" for p in self.paths))
        self.env = dict(os.environ, HARKWAVE=HARKWAVE, HOME=WORK)  # parallel keeps its state in HOME

    def recipe(self, out):
        return subprocess.run([RECIPE, out, self.list, str(SHARDS)], env=self.env, capture_output=True, timeout=120)

    def test_shards_take_every_input_once_and_a_second_run_resumes(self):
        out = os.path.join(WORK, "out")
        p = self.recipe(out)
        self.assertEqual(p.returncode, 0, p.stderr.decode())
        self.assertEqual(joblog(out), {f"{k}/{SHARDS}": 0 for k in range(SHARDS)})
        ok = collections.Counter(r["path"] for r in log_records(out) if r["status"] == "ok")
        self.assertEqual(dict(ok), {p: 1 for p in self.paths})
        reference = os.path.join(WORK, "one-machine")
        subprocess.run([HARKWAVE, "analyze", "--quiet", "--files-from", self.list, "--output-dir", reference,
                        "--outputs", "result,json"], check=True, capture_output=True, timeout=120)
        names = sorted(os.listdir(reference))
        self.assertEqual(sorted(n for n in os.listdir(out) if n != "logs"), names)
        self.assertEqual(filecmp.cmpfiles(out, reference, names, shallow=False)[1:], ([], []))

        # A shard that never ran to its end (its line gone from the job log,
        # one of its outputs lost): only it runs again, and only that input
        # is analysed again.
        with open(os.path.join(out, "logs", "parallel.joblog")) as f:
            lines = f.readlines()
        with open(os.path.join(out, "logs", "parallel.joblog"), "w") as f:
            f.writelines(line for line in lines if "--shard 1/" not in line)
        os.remove(os.path.join(out, os.path.basename(self.paths[1]) + ".json"))
        before = log_lengths(out)
        p = self.recipe(out)
        self.assertEqual(p.returncode, 0, p.stderr.decode())
        again = log_records(out, after=before)
        self.assertEqual(sorted((r["path"], r["status"]) for r in again),
                         sorted([(self.paths[1], "ok")] + [(q, "done-before") for q in self.paths[1 + SHARDS::SHARDS]]))
        self.assertEqual(filecmp.cmpfiles(out, reference, names, shallow=False)[1:], ([], []))


if __name__ == "__main__":
    if not shutil.which("parallel"):
        print("SKIPPED: GNU parallel is not installed; scripts/install-deps installs parallel")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1], verbosity=2)

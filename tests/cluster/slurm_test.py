#!/usr/bin/env python3
"""The Slurm recipe end to end, on a real slurmctld, slurmd and munged that
this test starts in a temporary folder and ends by process id.

    slurm_test.py HARKWAVE RECIPE SIGNALS WORK

An array of 4 tasks over a list of recordings: every input ends with exactly
one "ok" line across the joined logs, and the outputs equal those of one
run on one machine byte for byte. Then a task cancelled in the middle of an
input (scancel sends SIGTERM) and a re-submission with --skip-existing:
again every input "ok" exactly once, nothing lost, nothing duplicated and
nothing half-written. Exits 77 (skipped, saying why) only when Slurm or
munge is not installed.
"""

import collections
import filecmp
import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from local_slurm import LocalSlurm, missing_programs  # noqa: E402

HARKWAVE, RECIPE, SIGNALS, WORK = (os.path.abspath(a) for a in sys.argv[1:5])
TASKS = 4
OUTPUTS = "result,json,seconds"


def log_lines(out):
    """Every record of the joined logs of OUT (each line must be whole JSON)."""
    records = []
    folder = os.path.join(out, "logs")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        assert data.endswith(b"\n"), f"{name} ends inside a line"
        records += [json.loads(line) for line in data.decode().splitlines()]
    return records


def files_below(folder, leave_out=("logs",)):
    found = set()
    for here, folders, files in os.walk(folder):
        folders[:] = [f for f in folders if f not in leave_out]
        for name in files:
            found.add(os.path.relpath(os.path.join(here, name), folder))
    return found


class SlurmArray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.inputs = os.path.join(WORK, "inputs")
        os.makedirs(cls.inputs)
        # Ten recordings (the conformance signals, some twice under other names).
        signals = sorted(f for f in os.listdir(SIGNALS) if f.endswith(".wav"))
        cls.names = []
        for i in range(10):
            name = f"{i:02d}-{signals[i % len(signals)]}"
            shutil.copyfile(os.path.join(SIGNALS, signals[i % len(signals)]), os.path.join(cls.inputs, name))
            cls.names.append(name)
        cls.list = os.path.join(WORK, "list.txt")
        with open(cls.list, "w") as f:
            f.write("".join(os.path.join(cls.inputs, n) + "\n" for n in cls.names))
        cls.slurm = LocalSlurm(os.path.join(WORK, "slurm"), cpus=TASKS)
        os.makedirs(cls.slurm.folder)
        cls.slurm.__enter__()
        cls.slurm.env["HARKWAVE"] = HARKWAVE
        cls.slurm.env["HARKWAVE_OUTPUTS"] = OUTPUTS

    @classmethod
    def tearDownClass(cls):
        cls.slurm.stop()

    def one_machine(self, listing, out):
        subprocess.run([HARKWAVE, "analyze", "--quiet", "--files-from", listing, "--output-dir", out,
                        "--outputs", OUTPUTS], check=True, capture_output=True, timeout=120)

    def assert_same_outputs(self, out, reference):
        made, expected = files_below(out), files_below(reference)
        self.assertEqual(made, expected)
        _, differ, errors = filecmp.cmpfiles(out, reference, sorted(expected), shallow=False)
        self.assertEqual((differ, errors), ([], []))

    def assert_each_ok_once(self, records, paths):
        ok = collections.Counter(r["path"] for r in records if r["status"] == "ok")
        self.assertEqual(dict(ok), {p: 1 for p in paths})

    def test_1_an_array_takes_every_input_once_and_writes_what_one_machine_writes(self):
        out = os.path.join(WORK, "array-out")
        # Any range of ids: 5-8 is tasks 0 to 3 of 4.
        job = self.slurm.submit(["--array=5-8", RECIPE, out, self.list], cwd=WORK)
        states = self.slurm.wait_done(job, TASKS, timeout=60)
        self.assertEqual(set(states.values()), {("COMPLETED", "0:0")}, states)
        records = log_lines(out)
        self.assertEqual(len(records), len(self.names))
        self.assert_each_ok_once(records, [os.path.join(self.inputs, n) for n in self.names])
        # Every task took its own part: task K the inputs K, K+4, ...
        self.assertEqual(sorted(os.listdir(os.path.join(out, "logs"))), [f"task-{k}.jsonl" for k in range(TASKS)])
        for k in range(TASKS):
            with open(os.path.join(out, "logs", f"task-{k}.jsonl")) as f:
                mine = [json.loads(line)["path"] for line in f]
            self.assertEqual(mine, [os.path.join(self.inputs, n) for n in self.names[k::TASKS]])
        reference = os.path.join(WORK, "one-machine-out")
        self.one_machine(self.list, reference)
        self.assert_same_outputs(out, reference)

    def test_2_a_cancelled_task_and_a_resubmission_lose_and_duplicate_nothing(self):
        out = os.path.join(WORK, "cancel-out")
        # A recording that is still arriving: a FIFO nobody writes yet, so
        # its task is in the middle of it when it is cancelled.
        slow_index = 5  # task 1's second input; task 1 then has one more after it
        slow = os.path.join(self.inputs, "slow.wav")
        os.mkfifo(slow)
        paths = [os.path.join(self.inputs, n) for n in self.names]
        paths.insert(slow_index, slow)
        listing = os.path.join(WORK, "list-with-slow.txt")
        with open(listing, "w") as f:
            f.write("".join(p + "\n" for p in paths))
        task = slow_index % TASKS
        task_log = os.path.join(out, "logs", f"task-{task}.jsonl")

        job = self.slurm.submit(["--array=0-3", RECIPE, out, listing], cwd=WORK)
        before_slow = paths[task:slow_index:TASKS]

        def waiting_on_slow():
            states = self.slurm.task_states(job)
            others = [states.get(k, (None,))[0] for k in range(TASKS) if k != task]
            if others != ["COMPLETED"] * (TASKS - 1) or states.get(task, (None,))[0] != "RUNNING":
                return False
            if not os.path.exists(task_log):
                return False
            with open(task_log) as f:
                return len(f.readlines()) == len(before_slow)

        self.slurm.wait_until(waiting_on_slow, 60, "the other tasks to end and task 1 to reach the FIFO")
        self.slurm.run(["scancel", f"{job}_{task}"])
        states = self.slurm.wait_done(job, TASKS, timeout=60)
        self.assertEqual(states[task][0], "CANCELLED", states)
        records = log_lines(out)
        mine = [r for r in records if r["path"] in paths[task::TASKS]]
        self.assertEqual([(r["path"], r["status"]) for r in mine],
                         [(p, "ok") for p in before_slow] + [(slow, "interrupted")])
        self.assertIn("SIGTERM", mine[-1]["reason"])
        # Nothing half-written: no temporary file, no output of the cut input.
        left = files_below(out)
        self.assertFalse([f for f in left if f.endswith(".tmp")], left)
        self.assertFalse([f for f in left if f.startswith("slow.wav")], left)

        # The recording has arrived: run the array again, passing over what is done.
        os.remove(slow)
        shutil.copyfile(os.path.join(self.inputs, self.names[0]), slow)
        job = self.slurm.submit(["--array=0-3", RECIPE, out, listing, "--skip-existing"], cwd=WORK)
        states = self.slurm.wait_done(job, TASKS, timeout=60)
        self.assertEqual(set(states.values()), {("COMPLETED", "0:0")}, states)
        records = log_lines(out)
        self.assert_each_ok_once(records, paths)
        statuses = collections.Counter(r["status"] for r in records)
        ok_before = len(paths) - 1 - len(paths[slow_index + TASKS::TASKS])  # all but the cut task's rest
        self.assertEqual(statuses, {"ok": len(paths), "interrupted": 1, "done-before": ok_before})
        reference = os.path.join(WORK, "one-machine-cancel-out")
        self.one_machine(listing, reference)
        self.assert_same_outputs(out, reference)
        self.assertFalse([f for f in files_below(out) if f.endswith((".tmp", ".interrupted"))])


if __name__ == "__main__":
    missing = missing_programs()
    if missing:
        print("SKIPPED: Slurm or munge is not installed (missing: " + ", ".join(missing) +
              "); scripts/install-deps installs slurm-wlm and munge")
        sys.exit(77)
    started = time.monotonic()
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    print(f"Slurm test: {time.monotonic() - started:.1f} s")
    sys.exit(0 if result.wasSuccessful() else 1)

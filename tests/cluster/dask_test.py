#!/usr/bin/env python3
"""harkwave.analyze on a dask.distributed cluster of worker processes.

    dask_test.py HARKWAVE SIGNALS WORK

client.map(harkwave.analyze, paths) on a LocalCluster whose workers are
processes of their own: the analyses travel back pickled and equal what
`harkwave analyze` and `harkwave features` print for the same files; a file
that cannot be analysed comes back as its harkwave.Error with the command
line's message. Exits 77 (skipped, saying why) only when dask.distributed
is not installed.
"""

import csv
import io
import os
import shutil
import subprocess
import sys
import time
import unittest

HARKWAVE, SIGNALS, WORK = (os.path.abspath(a) for a in sys.argv[1:4])


def cli(*arguments):
    return subprocess.run([HARKWAVE, *arguments], capture_output=True, timeout=60)


def cli_calls(path):
    rows = list(csv.reader(io.StringIO(cli("analyze", "--csv", path).stdout.decode())))
    assert rows[0] == ["time", "value"]
    return [(int(t), int(v)) for t, v in rows[1:]]


def cli_features(path):
    rows = list(csv.reader(io.StringIO(cli("features", path).stdout.decode())))
    return rows[0], rows[1:]


class DaskCluster(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        shutil.rmtree(WORK, ignore_errors=True)
        os.makedirs(WORK)
        cls.paths = sorted(os.path.join(SIGNALS, f) for f in os.listdir(SIGNALS) if f.endswith(".wav"))
        cls.missing = os.path.join(WORK, "no-such.wav")
        cls.not_audio = os.path.join(WORK, "notes.wav")
        with open(cls.not_audio, "w") as f:
            f.write("not audio at all\n")
        # Worker processes of their own, on the loopback, no dashboard.
        cls.cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                   dashboard_address=None, local_directory=WORK, silence_logs=40)
        cls.client = Client(cls.cluster, timeout=30)

    @classmethod
    def tearDownClass(cls):
        cls.client.close(timeout=30)
        cls.cluster.close(timeout=30)

    def test_workers_are_other_processes(self):
        pids = self.client.run(os.getpid)
        self.assertEqual(len(pids), 2)
        self.assertNotIn(os.getpid(), pids.values())

    def test_the_results_equal_the_command_lines(self):
        futures = self.client.map(harkwave.analyze, self.paths, pure=False)
        results = self.client.gather(futures, errors="raise")
        self.assertEqual(len(results), len(self.paths))
        for path, analysis in zip(self.paths, results):
            self.assertIsInstance(analysis, harkwave.Analysis)
            self.assertEqual(analysis.name, path)
            # The report, call for call.
            self.assertEqual([(int(c["time"]), int(c["value"])) for c in analysis.calls], cli_calls(path), path)
            # Every second's features and class, exactly (the CSV's %.17g reads back).
            header, rows = cli_features(path)
            self.assertEqual(len(analysis.seconds), len(rows))
            for second, row in zip(analysis.seconds, rows):
                for name, text in zip(header, row):
                    self.assertEqual(float(second[name]), float(text), (path, name))
            self.assertGreater(analysis.audio_seconds, 0)

    def test_problems_come_back_as_harkwave_errors_with_the_command_lines_message(self):
        futures = self.client.map(harkwave.analyze, [self.missing, self.not_audio, self.paths[0]], pure=False)
        outcomes = []
        for future in futures:
            future_exception = future.exception(timeout=60)
            outcomes.append(future_exception if future_exception is not None else future.result(timeout=60))
        missing, not_audio, fine = outcomes
        for error, path in ((missing, self.missing), (not_audio, self.not_audio)):
            self.assertIsInstance(error, harkwave.Error)
            message = cli("analyze", path).stderr.decode().strip()
            self.assertEqual("harkwave: " + str(error), message)
        self.assertIsInstance(missing, FileNotFoundError)
        self.assertIsInstance(fine, harkwave.Analysis)


if __name__ == "__main__":
    try:
        from dask.distributed import Client, LocalCluster
    except ImportError as e:
        print(f"SKIPPED: dask.distributed is not installed ({e}); scripts/install-deps installs python3-distributed")
        sys.exit(77)
    import harkwave

    started = time.monotonic()
    result = unittest.main(argv=sys.argv[:1], exit=False, verbosity=2).result
    print(f"Dask test: {time.monotonic() - started:.1f} s")
    sys.exit(0 if result.wasSuccessful() else 1)

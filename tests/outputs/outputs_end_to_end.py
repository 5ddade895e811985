"""End to end: every output form of `harkwave` on two inputs, read back by
real readers (csv, json) and by the grammars of TextGrid and RTTM; class
names everywhere; the refusals to overwrite; outputs to /dev/null and a FIFO;
a write that the system stops half-way; `report` on what cannot be a result
file.

Usage: outputs_end_to_end.py HARKWAVE SIGNALS RESULT_FILES SCRATCH
With HARKWAVE_EMULATOR set (the Windows build under Wine), the program runs
through it and the tests of POSIX files (FIFOs, devices, modes, byte names)
are left out.
"""
import csv
import io
import json
import os
import re
import shutil
import stat
import subprocess
import sys
import threading
import unittest

HARKWAVE, SIGNALS, RESULT_FILES, SCRATCH = (os.path.abspath(a) for a in sys.argv[1:5])
EMULATOR = [e for e in os.environ.get("HARKWAVE_EMULATOR", "").split(";") if e]
PROGRAM = EMULATOR + [HARKWAVE]
posix_only = unittest.skipIf(EMULATOR, "POSIX files")
A = os.path.join(SIGNALS, "mix-48000-mono.wav")
B = os.path.join(SIGNALS, "speech-44100-mono.wav")
NAMES = "speech,music,quiet"


def run(*args, stdin=None, check_rc=0):
    p = subprocess.run([*PROGRAM, *args], input=stdin, capture_output=True)
    if check_rc is not None and p.returncode != check_rc:
        raise AssertionError(f"harkwave {' '.join(args)} exited {p.returncode}, not {check_rc}:\n"
                             f"{p.stderr.decode(errors='replace')}")
    return p


def calls_of(path):
    """The exact sink calls of one input, from the one-file --csv form."""
    rows = list(csv.reader(io.StringIO(run("analyze", "--csv", path).stdout.decode())))
    assert rows[0] == ["time", "value"], rows[0]
    return [(int(t), int(v)) for t, v in rows[1:]]


def runs_of(calls):
    """Runs of equal class over consecutive seconds: (start s, end s, class)."""
    out = []
    for t, v in calls:
        c = v // 100 + 1
        s = t // 10_000_000
        if out and out[-1][2] == c and out[-1][1] == s:
            out[-1][1] = s + 1
        else:
            out.append([s, s + 1, c])
    return [tuple(r) for r in out]


def without_wall_time(file_object):
    """A file object without its wall time, which differs from run to run."""
    status = dict(file_object["status"])
    del status["wallSeconds"]
    return dict(file_object, status=status)


def class_name(c):
    return NAMES.split(",")[c - 1]


def parse_textgrid(text):
    """The long text form, by its grammar; returns [(tier name, xmin, xmax, [(xmin, xmax, text)])]."""
    lines = text.split("\n")
    pos = 0

    def take(pattern):
        nonlocal pos
        m = re.fullmatch(pattern, lines[pos].rstrip(" "))
        if not m:
            raise AssertionError(f"line {pos + 1}: {lines[pos]!r} is not {pattern!r}")
        pos += 1
        return m

    num = r"(-?[0-9]+(?:\.[0-9]+)?(?:e-?[0-9]+)?)"
    string = r'"((?:[^"]|"")*)"'
    take(r'File type = "ooTextFile"')
    take(r'Object class = "TextGrid"')
    take(r"")
    gmin = float(take(rf"xmin = {num}").group(1))
    gmax = float(take(rf"xmax = {num}").group(1))
    take(r"tiers\? <exists>")
    size = int(take(r"size = ([0-9]+)").group(1))
    take(r"item \[\]:")
    tiers = []
    for i in range(1, size + 1):
        take(rf"    item \[{i}\]:")
        take(r'        class = "IntervalTier"')
        name = take(rf"        name = {string}").group(1).replace('""', '"')
        tmin = float(take(rf"        xmin = {num}").group(1))
        tmax = float(take(rf"        xmax = {num}").group(1))
        n = int(take(r"        intervals: size = ([0-9]+)").group(1))
        intervals = []
        for k in range(1, n + 1):
            take(rf"        intervals \[{k}\]:")
            a = float(take(rf"            xmin = {num}").group(1))
            b = float(take(rf"            xmax = {num}").group(1))
            label = take(rf"            text = {string}").group(1).replace('""', '"')
            intervals.append((a, b, label))
        # A tier's intervals cover it end to end, each longer than nothing.
        assert intervals, name
        assert intervals[0][0] == tmin and intervals[-1][1] == tmax, (name, intervals)
        for (a, b, _), (c, _, _) in zip(intervals, intervals[1:]):
            assert b == c, (name, intervals)
        assert all(a < b for a, b, _ in intervals), intervals
        assert gmin <= tmin and tmax <= gmax
        tiers.append((name, tmin, tmax, intervals))
    assert lines[pos:] == [""], lines[pos:]
    return tiers


RTTM_LINE = re.compile(r"(?P<type>[A-Z-]+) (?P<file>\S+) (?P<channel>[0-9]+) (?P<start>[0-9]+\.[0-9]+) "
                       r"(?P<duration>[0-9]+\.[0-9]+) (?P<ortho>\S+) (?P<subtype>\S+) (?P<name>\S+) "
                       r"(?P<confidence>\S+) (?P<lookahead>\S+)")


class Forms(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.calls = {A: calls_of(A), B: calls_of(B)}
        for path, calls in cls.calls.items():
            assert len(calls) >= 3, path

    def test_calls_table_has_one_header_and_the_file_column(self):
        out = run("analyze", "--format", "calls", A, B).stdout.decode()
        self.assertEqual(out, run("analyze", "--csv", A, B).stdout.decode())
        rows = list(csv.reader(io.StringIO(out)))
        self.assertEqual(rows[0], ["file", "time", "value"])
        self.assertEqual([r for r in rows[1:] if r == rows[0]], [])
        for path in (A, B):
            self.assertEqual([(int(t), int(v)) for f, t, v in rows[1:] if f == path], self.calls[path])
        self.assertEqual(len(rows) - 1, sum(len(c) for c in self.calls.values()))

    def test_seconds_table_carries_the_engines_confidence(self):
        out = run("analyze", "--format", "seconds", "--class-names", NAMES, A, B).stdout.decode()
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual(list(rows[0].keys()), ["file", "second", "start", "end", "class", "confidence"])
        # The exact confidences, from the JSON form.
        exact = {f["file"]: [s["confidence"] for s in f["seconds"]]
                 for f in json.loads(run("analyze", "--json", A, B).stdout)["files"]}
        for path in (A, B):
            mine = [r for r in rows if r["file"] == path]
            self.assertEqual(len(mine), len(self.calls[path]))
            for r, (t, v), confidence in zip(mine, self.calls[path], exact[path]):
                self.assertEqual(int(r["second"]), t // 10_000_000)
                self.assertEqual(float(r["start"]), t / 1e7)
                self.assertEqual(float(r["end"]), t / 1e7 + 1)
                self.assertEqual(r["class"], class_name(v // 100 + 1))
                # For reading: four decimals of the engine's confidence.
                self.assertEqual(r["confidence"], f"{confidence:.4f}")
                # The value truncates the confidence to hundredths and caps 1.0 at 0.99.
                self.assertEqual(v % 100, min(int(confidence * 100), 99))
        # The engine's 1.0 shows as such, where the value says 99.
        self.assertIn("1.0000", [r["confidence"] for r in rows])

    def test_runs_table_groups_consecutive_seconds_of_a_class(self):
        out = run("analyze", "--format", "runs", "--class-names", NAMES, A, B).stdout.decode()
        rows = list(csv.DictReader(io.StringIO(out)))
        self.assertEqual(list(rows[0].keys()), ["file", "start", "end", "class", "confidence"])
        seconds = [dict(s, file=f["file"]) for f in json.loads(run("analyze", "--json", A, B).stdout)["files"]
                   for s in f["seconds"]]
        for path in (A, B):
            mine = [(float(r["start"]), float(r["end"]), r["class"]) for r in rows if r["file"] == path]
            self.assertEqual(mine, [(a, b, class_name(c)) for a, b, c in runs_of(self.calls[path])])
            for r in (r for r in rows if r["file"] == path):
                inside = [s["confidence"] for s in seconds
                          if s["file"] == path and float(r["start"]) <= s["start"] < float(r["end"])]
                # The mean of the exact confidences, rounded to four decimals.
                self.assertRegex(r["confidence"], r"^\d\.\d{4}$")
                self.assertLessEqual(abs(float(r["confidence"]) - sum(inside) / len(inside)), 0.00005 + 1e-12)

    def test_rttm_lines_follow_the_grammar(self):
        out = run("analyze", "--format", "rttm", "--class-names", NAMES, A, B).stdout.decode()
        lines = out.splitlines()
        parsed = []
        for line in lines:
            m = RTTM_LINE.fullmatch(line)
            self.assertIsNotNone(m, line)
            self.assertEqual(m["type"], "SEGMENT")
            self.assertEqual(m["channel"], "1")
            self.assertEqual((m["ortho"], m["subtype"], m["lookahead"]), ("<NA>", "<NA>", "<NA>"))
            self.assertTrue(0 <= float(m["confidence"]) <= 1)
            parsed.append((m["file"], float(m["start"]), float(m["start"]) + float(m["duration"]), m["name"]))
        for path in (A, B):
            self.assertEqual([p[1:] for p in parsed if p[0] == path],
                             [(a, b, class_name(c)) for a, b, c in runs_of(self.calls[path])])

    def test_textgrid_has_one_tier_per_input(self):
        out = run("analyze", "--format", "textgrid", "--class-names", NAMES, A, B).stdout.decode()
        tiers = parse_textgrid(out)
        # Tiers are named by the inputs' file names, not their paths.
        self.assertEqual([t[0] for t in tiers], [os.path.basename(A), os.path.basename(B)])
        for path, (_, _, _, intervals) in zip((A, B), tiers):
            labelled = [(a, b, text) for a, b, text in intervals if text]
            self.assertEqual(labelled, [(a, b, class_name(c)) for a, b, c in runs_of(self.calls[path])])
        # Every tier spans the grid, to the end of the longest input's audio
        # (beyond its last whole second).
        durations = [f["duration"] for f in json.loads(run("analyze", "--json", A, B).stdout)["files"]]
        self.assertEqual({(t[1], t[2]) for t in tiers}, {(0, max(durations))})
        self.assertEqual(tiers[0][3][-1], (len(self.calls[A]), max(durations), ""))

    def test_json_lists_failed_and_skipped_inputs_with_counts(self):
        folder = os.path.join(SCRATCH, "mixed-folder")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copyfile(A, os.path.join(folder, "a.wav"))
        with open(os.path.join(folder, "notes.txt"), "w") as f:
            f.write("not audio\n")
        missing = os.path.join(SCRATCH, "no-such.wav")
        for form in ("--json", "--jsonl"):
            p = run("analyze", form, folder, missing, check_rc=1)
            if form == "--json":
                doc = json.loads(p.stdout)
                files = doc["files"]
                self.assertEqual(doc["counts"], {"analysed": 1, "failed": 1, "skipped": 1})
            else:
                files = [json.loads(line) for line in p.stdout.decode().splitlines()]
            self.assertEqual([(f["file"], f["status"]["status"]) for f in files],
                             [(os.path.join(folder, "a.wav"), "ok"), (os.path.join(folder, "notes.txt"), "not-audio"),
                              (missing, "failed")])
            self.assertIsNone(files[0]["status"]["reason"])
            self.assertTrue(files[1]["status"]["reason"])
            self.assertIn("No such file", files[2]["status"]["reason"])

    def test_json_is_one_document_for_the_run(self):
        out = run("analyze", "--json", "--class-names", NAMES, A, B).stdout.decode()
        doc = json.loads(out)
        self.assertEqual(doc["classNames"], NAMES.split(","))
        self.assertEqual([f["file"] for f in doc["files"]], [A, B])
        for f in doc["files"]:
            calls = self.calls[f["file"]]
            self.assertEqual([(c["time"], c["value"]) for c in f["calls"]], calls)
            self.assertEqual([(s["start"], s["end"], s["classId"]) for s in f["seconds"]],
                             [(t / 1e7, t / 1e7 + 1, v // 100 + 1) for t, v in calls])
            self.assertEqual([(r["start"], r["end"], r["class"]) for r in f["runs"]],
                             [(a, b, class_name(c)) for a, b, c in runs_of(calls)])
            self.assertEqual(f["format"]["container"], "WAV")
            self.assertIsNone(f["conversion"])
            self.assertGreater(f["duration"], len(calls) - 1)
            self.assertEqual(f["status"]["status"], "ok")
            self.assertEqual(f["status"]["secondsReported"], len(calls))
        self.assertEqual(doc["counts"], {"analysed": 2, "failed": 0, "skipped": 0})
        lines = run("analyze", "--jsonl", "--class-names", NAMES, A, B).stdout.decode().splitlines()
        self.assertEqual([without_wall_time(json.loads(line)) for line in lines],
                         [without_wall_time(f) for f in doc["files"]])

    def test_a_run_without_results_is_still_a_document(self):
        missing = os.path.join(SCRATCH, "no-such.wav")
        p = run("analyze", "--json", missing, check_rc=1)
        doc = json.loads(p.stdout)
        self.assertEqual(doc["classNames"], ["1", "2", "3"])
        self.assertEqual(doc["counts"], {"analysed": 0, "failed": 1, "skipped": 0})
        [f] = doc["files"]
        self.assertEqual((f["file"], f["seconds"], f["runs"], f["calls"]), (missing, [], [], []))
        self.assertEqual(f["status"]["status"], "failed")
        # The message of standard error, without the name in front.
        self.assertEqual("harkwave: " + missing + ": " + f["status"]["reason"], p.stderr.decode().rstrip("\r\n"))

    @posix_only
    def test_names_that_are_not_utf8_stay_valid_json(self):
        odd = os.path.join(SCRATCH, "caf\xe9.wav").encode("latin-1")
        shutil.copyfile(A, odd)
        try:
            p = subprocess.run([HARKWAVE.encode(), b"analyze", b"--json", odd], capture_output=True, check=True)
            doc = json.loads(p.stdout.decode("utf-8"))
            self.assertTrue(doc["files"][0]["file"].endswith("caf\ufffd.wav"))
            tg = subprocess.run([HARKWAVE.encode(), b"analyze", b"--format", b"textgrid", odd],
                                capture_output=True, check=True).stdout.decode("utf-8")
            self.assertIn("caf\ufffd.wav", tg)
        finally:
            os.remove(odd)

    def test_features_and_score_json_stay_one_document_when_an_input_fails(self):
        missing = os.path.join(SCRATCH, "no-such.wav")
        for inputs in ([missing], [missing, A], [A, missing]):
            doc = json.loads(run("features", "--json", *inputs, check_rc=1).stdout)
            self.assertEqual([f["file"] for f in doc["files"]], [i for i in inputs if i != missing])
        reference = os.path.join(SCRATCH, "reference.csv")
        with open(reference, "w") as f:
            f.write("0,2,speech\n")
        doc = json.loads(run("score", "--json", "--reference", reference, missing, check_rc=1).stdout)
        self.assertEqual(doc["inputs"], [])

    def test_features_json_reads_back_exactly(self):
        out = run("features", "--json", A, B).stdout.decode()
        doc = json.loads(out)
        self.assertEqual([f["file"] for f in doc["files"]], [A, B])
        with open(os.path.join(SIGNALS, "mix-48000-mono.features.csv")) as f:
            rows = list(csv.DictReader(f))
        got = doc["files"][0]["seconds"]
        self.assertEqual(len(got), len(rows))
        for g, r in zip(got, rows):
            for key, value in r.items():
                self.assertEqual(g[key], float(value) if key not in ("second", "classId") else int(value), key)
        table = list(csv.reader(io.StringIO(run("features", A, B).stdout.decode())))
        self.assertEqual(table[0][:2], ["file", "second"])
        self.assertEqual(sum(1 for r in table if r[0] == "file"), 1)
        self.assertEqual(len(table) - 1, len(got) + len(doc["files"][1]["seconds"]))

    def test_class_names_reach_the_summary_labels_and_plot(self):
        labels = os.path.join(SCRATCH, "names.labels.txt")
        plot = os.path.join(SCRATCH, "names.svg")
        out = run("analyze", "--class-names", NAMES, "--labels", labels, "--plot", plot, A).stdout.decode()
        classes = {class_name(c) for _, _, c in runs_of(self.calls[A])}
        for name in classes:
            self.assertRegex(out, rf"\b{name}\b")
        with open(labels) as f:
            self.assertEqual({line.split("\t")[2].strip() for line in f}, classes)
        with open(plot) as f:
            svg = f.read()
        for name in NAMES.split(","):
            self.assertIn(f">{name}</text>", svg)
        self.assertNotIn(">class 1<", svg)
        long_name = "a" * 700  # longer than any line buffer
        out = run("analyze", "--class-names", f"{long_name},{long_name}b,{long_name}c", A).stdout.decode()
        self.assertIn(f"total: {long_name}b 4 s (80%), {long_name}c 1 s (20%)\n", out)


class Refusals(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().rsplit(".", 1)[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.talk = os.path.join(self.dir, "talk.wav")
        shutil.copyfile(A, self.talk)
        with open(self.talk, "rb") as f:
            self.audio = f.read()

    def refused(self, *args, cwd=None):
        p = subprocess.run([*PROGRAM, *args], capture_output=True, cwd=cwd)
        self.assertEqual(p.returncode, 2, p.stderr)
        self.assertEqual(p.stdout, b"", "refused before analysing anything")
        with open(self.talk, "rb") as f:
            self.assertEqual(f.read(), self.audio)
        return p.stderr.decode()

    def test_never_over_an_input_or_existing_audio(self):
        self.assertIn("over an input of this run", self.refused("analyze", self.talk, "--save", self.talk))
        self.assertIn("over an input of this run",
                      self.refused("analyze", "talk.wav", "--labels", "./talk.wav", cwd=self.dir))
        # The option used as a switch: talk.wav is the plot's path, the sample the input.
        self.assertIn("existing audio file", self.refused("analyze", "--plot", self.talk))
        other = os.path.join(self.dir, "other.flac")
        with open(other, "wb") as f:
            f.write(b"fLaC\x00\x00\x00\x22" + b"\x00" * 64)
        self.assertIn("existing audio file", self.refused("analyze", self.talk, "--save", other))
        self.assertIn("over an input", self.refused("report", "--labels", self.talk, self.talk))

    @posix_only
    def test_two_outputs_on_one_path(self):
        same = os.path.join(self.dir, "same.out")
        err = self.refused("analyze", self.talk, "--save", same, "--labels", same)
        self.assertIn("the same file", err)
        self.assertFalse(os.path.exists(same))
        os.symlink(self.dir, os.path.join(self.dir, "here"))
        self.refused("analyze", self.talk, "--save", same, "--plot", os.path.join(self.dir, "here", "same.out"))
        self.assertIn("standard output too", self.refused("analyze", "--csv", self.talk, "--save", "-"))
        self.refused("analyze", self.talk, "--labels", "-", "--plot", "-")
        self.refused("analyze", "--output-dir", self.dir, "--outputs", "result", self.talk,
                     "--save", os.path.join(self.dir, "talk.wav.result"))

    @posix_only
    def test_standard_output_dev_null_and_a_fifo(self):
        result = run("analyze", self.talk, "--save", "-").stdout.decode()
        self.assertRegex(result, r"^1\n0\n5\n")
        p = run("analyze", "--csv", self.talk, "--save", "/dev/null")
        self.assertTrue(p.stdout.startswith(b"time,value\n"))
        self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
        fifo = os.path.join(self.dir, "labels.fifo")
        os.mkfifo(fifo)
        got = []
        def read():
            with open(fifo, "rb") as f:
                got.append(f.read())

        reader = threading.Thread(target=read)
        reader.start()
        run("analyze", self.talk, "--labels", fifo)
        reader.join()
        self.assertRegex(got[0].decode(), r"^0\.000000\t")
        self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))

    @posix_only
    def test_a_full_standard_output_is_named_with_its_reason(self):
        for args in (["analyze", "--csv", A], ["analyze", "--json", A, B], ["features", A, B]):
            with open("/dev/full", "wb") as full:
                p = subprocess.run([HARKWAVE, *args], stdout=full, stderr=subprocess.PIPE)
            self.assertEqual(p.returncode, 1, args)
            self.assertIn(b"cannot write to standard output: No space left on device", p.stderr, args)
        with open("/dev/full", "wb") as full:
            p = subprocess.run([HARKWAVE, "analyze", A, "--save", "-"], stdout=full, stderr=subprocess.PIPE)
        self.assertEqual(p.returncode, 1)
        self.assertIn(b"cannot write (standard output): No space left on device", p.stderr)

    @posix_only
    def test_a_write_stopped_half_way_leaves_the_old_file_whole(self):
        old = os.path.join(self.dir, "long.result")
        run("analyze", self.talk, "--save", old)
        with open(old, "rb") as f:
            before = f.read()
        os.chmod(old, 0o640)
        # The file size limit stops writes past 1 KiB, as a full disk would.
        p = subprocess.run(["/bin/sh", "-c", 'trap "" XFSZ; ulimit -f 1; exec "$0" "$@"', HARKWAVE, "analyze",
                            B, "--plot", old, "--quiet"], capture_output=True)
        self.assertEqual(p.returncode, 1, p.stderr)
        self.assertRegex(p.stderr.decode(), r"cannot write .*long\.result: File too large")
        with open(old, "rb") as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(stat.S_IMODE(os.stat(old).st_mode), 0o640)
        self.assertEqual(sorted(os.listdir(self.dir)), ["long.result", "talk.wav"])


class Report(unittest.TestCase):
    def test_what_cannot_be_a_result_file_exits_1(self):
        folder = os.path.join(SCRATCH, "report-inputs")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        random_bytes = os.path.join(folder, "random.bin")
        with open(random_bytes, "wb") as f:
            f.write(bytes((i * 7919 + 13) % 256 for i in range(4096)))
        nul = os.path.join(folder, "zeros.txt")  # not "nul": a device name on Windows
        with open(nul, "wb") as f:
            f.write(b"1\n0\n2\n\x00\x00\x00\n")
        empty = os.path.join(folder, "empty")
        os.makedirs(empty)
        cases = [(folder, "folder"), (empty, "folder"), (A, "binary"), (random_bytes, "binary"), (nul, "binary"),
                 (os.path.join(folder, "missing.txt"), "cannot open")]
        if not EMULATOR and os.geteuid() != 0:
            unreadable = os.path.join(folder, "unreadable.txt")
            with open(unreadable, "w") as f:
                f.write("1\n0\n1\n0,1,1,1,0.5\n")
            os.chmod(unreadable, 0)
            cases.append((unreadable, "Permission denied"))
        for path, why in cases:
            p = run("report", "--csv", path, check_rc=1)
            self.assertEqual(p.stdout, b"", path)
            self.assertIn(why, p.stderr.decode(), path)
        if not EMULATOR:
            p = run("report", "--csv", "/dev/zero", check_rc=1)
            self.assertIn("binary", p.stderr.decode())

    def test_odd_text_warns_and_reads_as_the_format_defines(self):
        short = os.path.join(RESULT_FILES, "short-file.txt")
        p = run("report", "--csv", short)
        with open(os.path.join(RESULT_FILES, "short-file.report.csv"), "rb") as f:
            self.assertEqual(p.stdout, f.read())
        self.assertIn("warning:", p.stderr.decode())
        example = os.path.join(RESULT_FILES, "example.txt")
        p = run("report", "--csv", example)
        self.assertEqual(p.stderr, b"")

    def test_every_form_of_every_conformance_result_file_parses(self):
        # Odd stores included: gaps and overlaps, a stop before the start, not-a-number.
        files = sorted(os.path.join(RESULT_FILES, f) for f in os.listdir(RESULT_FILES) if f.endswith(".txt"))
        doc = json.loads(run("report", "--json", *files).stdout)
        self.assertEqual([f["file"] for f in doc["files"]], files)
        tiers = parse_textgrid(run("report", "--format", "textgrid", *files).stdout.decode())
        self.assertEqual([t[0] for t in tiers], [os.path.basename(f) for f in files])
        for line in run("report", "--format", "rttm", *files).stdout.decode().splitlines():
            self.assertIsNotNone(RTTM_LINE.fullmatch(line), line)
        for form in ("calls", "seconds", "runs"):
            rows = list(csv.reader(io.StringIO(run("report", "--format", form, *files).stdout.decode())))
            self.assertEqual(len({len(r) for r in rows}), 1, form)
        for path, f in zip(files, doc["files"]):
            with open(path[:-len(".txt")] + ".report.csv") as expected:
                calls = [tuple(map(int, r)) for r in list(csv.reader(expected))[1:]]
            self.assertEqual([(c["time"], c["value"]) for c in f["calls"]], calls, path)
            self.assertEqual(len(f["seconds"]), len(calls), path)

    def test_report_reads_standard_input(self):
        example = os.path.join(RESULT_FILES, "example.txt")
        with open(example, "rb") as f:
            p = run("report", "--json", "-", stdin=f.read())
        doc = json.loads(p.stdout)
        self.assertEqual(doc["files"][0]["file"], "(standard input)")
        self.assertEqual(doc["files"][0]["calls"], [{"time": 100000000, "value": 99},
                                                    {"time": 110000000, "value": 99}])


if __name__ == "__main__":
    os.makedirs(SCRATCH, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v"])

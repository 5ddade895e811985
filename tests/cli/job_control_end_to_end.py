#!/usr/bin/env python3
"""Job control of the program end to end: --files-from, --shard,
--skip-existing, --log, and SIGINT and SIGTERM in the middle of an input.

    job_control_end_to_end.py HARKWAVE SIGNALS SCRATCH
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time
import unittest

HARKWAVE, SIGNALS, SCRATCH = (os.path.abspath(a) for a in sys.argv[1:4])
WAVS = sorted(os.path.join(SIGNALS, f) for f in os.listdir(SIGNALS) if f.endswith(".wav"))


def run(*arguments, rc=0, stdin=None, cwd=None):
    p = subprocess.run([HARKWAVE, *arguments], input=stdin, capture_output=True, timeout=120, cwd=cwd)
    if p.returncode != rc:
        raise AssertionError(f"harkwave {' '.join(arguments)} exited {p.returncode}, not {rc}:\n"
                             + p.stderr.decode(errors="replace"))
    return p


def records(log):
    with open(log, "rb") as f:
        data = f.read()
    assert data == b"" or data.endswith(b"\n"), "the log ends inside a line"
    return [json.loads(line) for line in data.decode().splitlines()]


def files_below(folder):
    return sorted(os.path.relpath(os.path.join(here, name), folder)
                  for here, _, names in os.walk(folder) for name in names)


def wait_for(condition, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    raise AssertionError("gave up waiting for " + what)


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.join(SCRATCH, self.id().split(".")[-1])
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def copies(self, count, folder="in"):
        os.makedirs(self.path(folder), exist_ok=True)
        names = []
        for i in range(count):
            name = self.path(folder, f"{i:02d}.wav")
            shutil.copyfile(WAVS[i % len(WAVS)], name)
            names.append(name)
        return names


class FilesFrom(Scratch):
    def test_lines_nul_and_standard_input_name_the_same_inputs(self):
        inputs = self.copies(3)
        expected = run("analyze", "--csv", *inputs).stdout
        with open(self.path("lines.txt"), "w") as f:
            f.write("\n".join(inputs) + "\n")
        with open(self.path("nul.txt"), "wb") as f:
            f.write(b"\0".join(i.encode() for i in inputs) + b"\0")
        self.assertEqual(run("analyze", "--csv", "--files-from", self.path("lines.txt")).stdout, expected)
        self.assertEqual(run("analyze", "--csv", "--null", "--files-from", self.path("nul.txt")).stdout, expected)
        self.assertEqual(run("analyze", "--csv", "--files-from", "-", stdin=("\n".join(inputs)).encode()).stdout,
                         expected)
        # FILE arguments come first, then the list.
        self.assertEqual(run("analyze", "--csv", inputs[0], "--files-from", "-",
                             stdin=("\n".join(inputs[1:])).encode()).stdout, expected)

    def test_relative_paths_are_taken_from_the_current_folder(self):
        self.copies(2)
        with open(self.path("list.txt"), "w") as f:
            f.write("in/00.wav\nin/01.wav\n")
        p = run("analyze", "--jsonl", "--files-from", "list.txt", cwd=self.dir)
        self.assertEqual([json.loads(line)["file"] for line in p.stdout.decode().splitlines()], ["in/00.wav", "in/01.wav"])

    def test_a_missing_file_fails_alone(self):
        inputs = self.copies(2)
        with open(self.path("list.txt"), "w") as f:
            f.write(f"{inputs[0]}\n{self.path('gone.wav')}\n{inputs[1]}\n")
        p = run("analyze", "--files-from", self.path("list.txt"), "--output-dir", self.path("out"), "--outputs",
                "result", "--log", self.path("log"), rc=1)
        self.assertIn("gone.wav: cannot open", p.stderr.decode())
        self.assertEqual(files_below(self.path("out")), ["00.wav.result", "01.wav.result"])
        self.assertEqual([r["status"] for r in records(self.path("log"))], ["ok", "failed", "ok"])

    def test_an_empty_list_is_no_run(self):
        with open(self.path("empty.txt"), "w") as f:
            f.write("\n\n")
        p = run("analyze", "--files-from", self.path("empty.txt"), rc=1)
        self.assertIn("names no inputs", p.stderr.decode())


class UsageErrors(Scratch):
    def test_bad_values_are_usage_errors(self):
        inputs = self.copies(1)
        os.makedirs(self.path("folder"))
        cases = [
            (["--shard", "2/2"], "--shard"), (["--shard", "1"], "--shard"), (["--shard", "a/b"], "--shard"),
            (["--shard", "-1/3"], "--shard"), (["--shard", "0/0"], "--shard"), (["--shard"], "needs a value"),
            (["--null"], "--null"), (["--skip-existing"], "--skip-existing"),
            (["--files-from", "-", "-"], "standard input"),
            (["--files-from", self.path("no-list")], "--files-from"),
            (["--log", self.path("folder"), inputs[0]], "cannot open the log"),
            (["--log", inputs[0], inputs[0]], "--log"),
            (["--skip-existing=yes", "--output-dir", self.path("o"), "--outputs", "result"], "takes no value"),
        ]
        for arguments, words in cases:
            p = subprocess.run([HARKWAVE, "analyze", *arguments], capture_output=True, timeout=60,
                               stdin=subprocess.DEVNULL)
            self.assertEqual(p.returncode, 2, arguments)
            self.assertIn(words, p.stderr.decode(), arguments)
        # Nothing was analysed or written by a refused run.
        self.assertFalse(os.path.exists(self.path("o")))


class Shards(Scratch):
    def test_the_shards_take_every_input_once(self):
        inputs = self.copies(7)
        whole = run("analyze", "--jsonl", self.path("in")).stdout.decode().splitlines()
        taken = []
        for k in range(3):
            log = self.path(f"log-{k}")
            p = run("analyze", "--jsonl", "--shard", f"{k}/3", self.path("in"), "--log", log)
            mine = [json.loads(line) for line in p.stdout.decode().splitlines()]
            self.assertEqual([f["file"] for f in mine], inputs[k::3])
            self.assertEqual([r["path"] for r in records(log)], inputs[k::3])
            taken += mine
        taken.sort(key=lambda f: f["file"])
        strip = lambda f: {key: value for key, value in f.items() if key != "status"}
        self.assertEqual([strip(f) for f in taken], [strip(json.loads(line)) for line in whole])
        # More shards than inputs: the empty ones succeed, with nothing to report.
        self.assertEqual(run("analyze", "--csv", "--shard", "9/10", self.path("in")).stdout, b"")
        self.assertEqual(json.loads(run("analyze", "--json", "--shard", "9/10", self.path("in")).stdout)["counts"],
                         {"analysed": 0, "failed": 0, "skipped": 0})

    def test_every_shard_refuses_a_run_whose_outputs_would_clash(self):
        self.copies(1, "a")
        self.copies(1, "b")
        for k in range(2):
            p = run("analyze", "--shard", f"{k}/2", "--output-dir", self.path("out"), "--outputs", "result",
                    self.path("a", "00.wav"), self.path("b", "00.wav"), rc=2)
            self.assertIn("would write the same files", p.stderr.decode())
        self.assertFalse(os.path.exists(self.path("out")))


class SkipExisting(Scratch):
    def analyse(self, *extra, rc=0):
        return run("analyze", "--output-dir", self.path("out"), "--outputs", "result,json", "--log", self.path("log"),
                   "--skip-existing", self.path("in"), *extra, rc=rc)

    def test_done_inputs_are_passed_over_and_changed_or_incomplete_ones_analysed_again(self):
        inputs = self.copies(3)
        self.analyse()
        self.assertEqual([r["status"] for r in records(self.path("log"))], ["ok"] * 3)
        written = {f: os.stat(self.path("out", f)).st_mtime_ns for f in files_below(self.path("out"))}
        p = self.analyse()
        self.assertIn("passed over 3 inputs", p.stderr.decode())
        again = records(self.path("log"))[3:]
        self.assertEqual([r["status"] for r in again], ["done-before"] * 3)
        self.assertEqual(again[0]["outputs"], [self.path("out", "00.wav.result"), self.path("out", "00.wav.json")])
        self.assertEqual({f: os.stat(self.path("out", f)).st_mtime_ns for f in files_below(self.path("out"))}, written)

        # An input newer than its outputs, one output missing, a mark of an interrupted analysis.
        later = time.time() + 5
        os.utime(inputs[0], (later, later))
        os.remove(self.path("out", "01.wav.json"))
        with open(self.path("out", "02.wav.interrupted"), "w") as f:
            f.write("cut\n")
        self.analyse()
        self.assertEqual([r["status"] for r in records(self.path("log"))[6:]], ["ok"] * 3)
        self.assertFalse(os.path.exists(self.path("out", "02.wav.interrupted")))


@unittest.skipIf(os.name != "posix", "signals")
class Signals(Scratch):
    def start(self, *arguments):
        return subprocess.Popen([HARKWAVE, "analyze", "--quiet", *arguments], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def finish(self, child):
        try:
            out, err = child.communicate(timeout=30)
        except subprocess.TimeoutExpired:
            child.kill()
            out, err = child.communicate(timeout=30)
        return child.returncode, out, err

    def test_sigterm_ends_at_once_and_logs_the_input_in_work(self):
        inputs = self.copies(2)
        fifo = self.path("in", "01b-live.wav")  # between the two: in work when the signal comes
        os.mkfifo(fifo)
        child = self.start("--threads", "1", "--output-dir", self.path("out"), "--outputs", "result",
                           "--log", self.path("log"), inputs[0], fifo, inputs[1])
        wait_for(lambda: os.path.exists(self.path("log")) and len(records(self.path("log"))) == 1, 30,
                 "the first input's line")
        child.send_signal(signal.SIGTERM)
        rc, _, err = self.finish(child)
        self.assertEqual(rc, 143, err)
        log = records(self.path("log"))
        self.assertEqual([(r["path"], r["status"]) for r in log], [(inputs[0], "ok"), (fifo, "interrupted")])
        self.assertIn("SIGTERM", log[1]["reason"])
        self.assertEqual(files_below(self.path("out")), ["00.wav.result"])

    def test_ctrl_c_writes_what_was_read_with_a_mark_and_skip_existing_analyses_it_again(self):
        fifo = self.path("in", "live.wav")
        os.makedirs(self.path("in"))
        os.mkfifo(fifo)
        with open(WAVS[0], "rb") as f:
            audio = f.read()
        arguments = ("--output-dir", self.path("out"), "--outputs", "result,json", "--log", self.path("log"))
        child = self.start(*arguments, fifo)
        writer = open(fifo, "wb")  # waits for the program to open it
        writer.write(audio[: len(audio) // 2])  # a header and some seconds, then nothing more for now
        writer.flush()
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        rc, _, err = self.finish(child)
        writer.close()
        self.assertEqual(rc, 130, err)
        [cut] = records(self.path("log"))
        self.assertEqual(cut["status"], "interrupted")
        self.assertEqual(files_below(self.path("out")), ["live.wav.interrupted", "live.wav.json", "live.wav.result"])

        # The whole recording is there now: analysed again, the mark gone; then passed over.
        os.remove(fifo)
        shutil.copyfile(WAVS[0], fifo)
        run("analyze", *arguments, "--skip-existing", fifo)
        run("analyze", *arguments, "--skip-existing", fifo)
        self.assertEqual([r["status"] for r in records(self.path("log"))], ["interrupted", "ok", "done-before"])
        self.assertEqual(files_below(self.path("out")), ["live.wav.json", "live.wav.result"])
        self.assertEqual(records(self.path("log"))[1]["secondsReported"],
                         len(run("analyze", "--csv", WAVS[0]).stdout.splitlines()) - 1)


    def test_after_ctrl_c_the_json_lists_the_inputs_left_out_too(self):
        later = self.copies(2)
        fifo = self.path("in", "00-live.wav")
        os.mkfifo(fifo)
        with open(WAVS[0], "rb") as f:
            audio = f.read()
        child = self.start("--json", "--threads", "1", fifo, *later)
        writer = open(fifo, "wb")
        writer.write(audio[: len(audio) // 2])
        writer.flush()
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        rc, out, err = self.finish(child)
        writer.close()
        self.assertEqual(rc, 130, err)
        doc = json.loads(out)
        self.assertEqual([(f["file"], f["status"]["status"]) for f in doc["files"]],
                         [(fifo, "interrupted")] + [(p, "interrupted") for p in later])
        self.assertTrue(doc["files"][0]["seconds"])  # what was read is reported
        for left_out in doc["files"][1:]:
            self.assertEqual(left_out["seconds"], [])
            self.assertIn("not analysed", left_out["status"]["reason"])
        self.assertEqual(doc["counts"], {"analysed": 1, "failed": 0, "skipped": 2})


class Log(Scratch):
    def test_lines_are_appended_and_a_cut_last_line_is_ended_first(self):
        inputs = self.copies(1)
        with open(self.path("log"), "w") as f:
            f.write('{"path":"earlier","status":"ok"}\n{"path":"cut sho')
        run("analyze", "--log", self.path("log"), inputs[0])
        run("analyze", "--log", self.path("log"), inputs[0])
        with open(self.path("log")) as f:
            lines = f.read().splitlines()
        self.assertEqual(lines[:2], ['{"path":"earlier","status":"ok"}', '{"path":"cut sho'])
        new = [json.loads(line) for line in lines[2:]]
        self.assertEqual([(r["path"], r["status"]) for r in new], [(inputs[0], "ok")] * 2)
        self.assertEqual(new[0]["format"]["container"], "WAV")
        self.assertGreater(new[0]["duration"], 0)
        self.assertEqual(new[0]["outputs"], [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)

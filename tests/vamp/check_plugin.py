#!/usr/bin/env python3
"""The Vamp plugin harkwave:classes in real hosts, against `harkwave features`.

- vamp-simple-host (Debian's vamp-examples) lists the plugin and prints its
  classes: exactly the command line's, second by second.
- The SDK host of the tests (value_host) prints every value with nine
  significant digits: each equals (float) of the command line's number.
- Sonic Visualiser's own checker loads the library.

On the conformance signals and on inputs the plugin converts (other rates,
stereo, float samples), made here with ffmpeg. Exit status 77 (skipped) only
when vamp-simple-host is not installed.
"""
import argparse
import csv
import io
import os
import shutil
import struct
import subprocess
import sys
from pathlib import Path

CHECKER = "/usr/lib/sonic-visualiser/vamp-plugin-load-checker"
VALUE_OUTPUTS = ["confidence", "meanZeroCrossings", "meanThresholdCrossings", "meanPeriodicity", "agreementRatio",
                 "meanMagnitude", "quietRatio", "aperiodicRatio"]
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def as_float(value):
    """The single-precision number nearest a double (what Vamp carries)."""
    return struct.unpack("f", struct.pack("f", value))[0]


def seconds_of(text):
    """`[-]S.NNNNNNNNN` (RealTime's text, vamp-simple-host's times) as whole seconds."""
    value = float(text.strip().rstrip("s"))
    if value != int(value):
        raise ValueError("not a whole second: " + text)
    return int(value)


def cli_features(cli, path):
    run = subprocess.run([cli, "features", str(path)], capture_output=True, text=True, check=True)
    return list(csv.DictReader(io.StringIO(run.stdout)))


def check_simple_host(env, path, expected):
    run = subprocess.run(["vamp-simple-host", "harkwave:classes:class", str(path)], env=env, capture_output=True,
                         text=True)
    if run.returncode != 0:
        fail(f"{path.name}: vamp-simple-host failed: {run.stderr.strip()}")
        return
    # " 2.000000000, 1.000000000: 2 class 2": time, duration, value, label
    got = []
    for line in run.stdout.splitlines():
        if ":" not in line:
            continue
        times, rest = line.split(":", 1)
        start, duration = times.split(",")
        value, label = rest.split(None, 1)
        got.append((seconds_of(start), seconds_of(duration), int(float(value)), label.strip()))
    want = [(int(r["second"]), 1, int(r["classId"]), "class " + r["classId"]) for r in expected]
    if got != want:
        fail(f"{path.name}: vamp-simple-host's classes {got} are not the command line's {want}")


def check_values(env, value_host, path, expected, block=None):
    args = [value_host, str(path)] + ([str(block)] if block else [])
    run = subprocess.run(args, env=env, capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"{path.name}: value_host failed: {run.stderr.strip()}")
        return
    by_output = {}
    for output, time, value, label in csv.reader(io.StringIO(run.stdout)):
        by_output.setdefault(output, []).append((seconds_of(time), float(value), label))
    name = f"{path.name} in blocks of {block or 'the preferred size'}"
    classes = [(s, int(v), label) for s, v, label in by_output.get("class", [])]
    want = [(int(r["second"]), int(r["classId"]), "class " + r["classId"]) for r in expected]
    if classes != want:
        fail(f"{name}: classes {classes} are not the command line's {want}")
    for output in VALUE_OUTPUTS:
        column = "confidence" if output == "confidence" else output
        got = [(s, as_float(v)) for s, v, _ in by_output.get(output, [])]  # %.9g reads back as the float
        want = [(int(r["second"]), as_float(float(r[column]))) for r in expected]
        if got != want:
            fail(f"{name}: {output} {got} is not (float) of the command line's {want}")


def converted_inputs(signals, work):
    """Inputs the plugin converts, made from the conformance signals by ffmpeg."""
    work.mkdir(parents=True, exist_ok=True)
    made = []
    for source, name, args, sixteen in [
        ("speech-44100-mono", "speech-16000-mono", ["-ar", "16000", "-c:a", "pcm_s16le"], True),
        ("music-44100-stereo", "music-22050-stereo", ["-ar", "22050", "-c:a", "pcm_s16le"], True),
        ("mix-48000-mono", "mix-32000-mono", ["-ar", "32000", "-c:a", "pcm_s16le"], True),
        ("music-44100-stereo", "music-44100-float", ["-c:a", "pcm_f32le"], False),
        ("speech-48000-mono", "speech-11025-float", ["-ar", "11025", "-c:a", "pcm_f32le"], False),
        # A last second of digital silence, in whole blocks: vamp-simple-host
        # sends an empty block after them, so it is not taken for padding.
        ("tone-44100-stereo", "tone-then-silence", ["-af", "apad=whole_dur=5", "-c:a", "pcm_s16le"], False),
    ]:
        target = work / (name + ".wav")
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-i", str(signals / (source + ".wav")), *args, "-bitexact",
                        str(target)], check=True)
        made.append((target, sixteen))  # sixteen: for the SDK host too
    return made


def main():
    parser = argparse.ArgumentParser()
    for option in ("--plugins", "--cli", "--value-host", "--signals", "--work"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    if not shutil.which("vamp-simple-host"):
        print("vamp-simple-host is not installed (apt-get install vamp-examples): skipped")
        return 77
    env = dict(os.environ, VAMP_PATH=args.plugins)
    listing = subprocess.run(["vamp-simple-host", "--list-ids"], env=env, capture_output=True, text=True).stdout
    if "vamp:harkwave:classes" not in listing.split():
        fail(f"vamp-simple-host does not list harkwave:classes: {listing!r}")

    # The description file says what the plugin says of itself.
    made = subprocess.run(["vamp-rdf-template-generator", "http://vamp-plugins.org/rdf/plugins/", "harkwave"],
                          env=env, capture_output=True, text=True).stdout
    trimmed = [line.rstrip() for line in made.splitlines() if not line.startswith("#   ")]
    committed = [line for line in (Path(args.plugins) / "harkwave.n3").read_text().splitlines()
                 if not line.startswith("# ")]
    if trimmed != committed:
        fail("vamp/harkwave.n3 differs from what vamp-rdf-template-generator makes of the plugin")

    library = Path(args.plugins) / "harkwave.so"
    if os.path.exists(CHECKER):
        run = subprocess.run([CHECKER, "vampGetPluginDescriptor"], input=str(library) + "\n", capture_output=True, text=True)
        if not run.stdout.startswith("SUCCESS|" + str(library)):
            fail(f"Sonic Visualiser's checker did not load it: {run.stdout.strip()} {run.stderr.strip()}")
    else:
        fail(f"{CHECKER} is missing (apt-get install sonic-visualiser)")

    signals = Path(args.signals)
    inputs = [(p, True) for p in sorted(signals.glob("*.wav"))] + converted_inputs(signals, Path(args.work))
    for path, sixteen in inputs:
        expected = cli_features(args.cli, path)
        check_simple_host(env, path, expected)
        if sixteen:  # the SDK host reads 16-bit files
            check_values(env, args.value_host, path, expected)
    # Blocks that do not divide the rate, and a last block padded with zeros.
    for path in (signals / "tone-44100-stereo.wav", Path(args.work) / "speech-16000-mono.wav"):
        check_values(env, args.value_host, path, cli_features(args.cli, path), block=1000)
    print(f"{len(inputs)} inputs checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

"""Every number equals the command line's, on the conformance signals and on
a signal made here, whichever way the audio reaches the module."""

import json
import subprocess

import numpy as np
import pytest

import harkwave
from conftest import RESULT_FILES, SIGNALS, read_csv, wav_samples, write_wav


def check_seconds_equal_features_csv(seconds, csv_path):
    names, rows = read_csv(csv_path)
    assert list(seconds.dtype.names) == names
    assert len(seconds) == len(rows)
    for name, column in zip(names, zip(*rows) if rows else [[]] * len(names)):
        got = seconds[name]
        if name in ("second", "classId"):
            assert got.tolist() == [int(v) for v in column], name
        else:
            # float() of a %.17g text is the exact double: equal means equal bits.
            expected = np.array([float(v) for v in column])
            assert np.array_equal(got.view(np.uint64), expected.view(np.uint64)), name


def check_calls_equal_report_csv(calls, csv_path):
    names, rows = read_csv(csv_path)
    assert names == ["time", "value"]
    assert [(int(c["time"]), int(c["value"])) for c in calls] == [(int(t), int(v)) for t, v in rows]


@pytest.mark.parametrize("wav", SIGNALS, ids=lambda p: p.stem)
def test_analyze_gives_the_features_and_the_report(wav):
    analysis = harkwave.analyze(wav)
    check_seconds_equal_features_csv(analysis.seconds, wav.with_suffix(".features.csv"))
    check_calls_equal_report_csv(analysis.calls, wav.with_suffix(".report.csv"))
    rate, samples = wav_samples(wav)
    assert (analysis.format.analysed_sample_rate, analysis.format.analysed_channels) == (rate, samples.shape[1])
    assert analysis.format.container == "WAV" and not analysis.format.converted
    assert analysis.audio_seconds == len(samples) / rate
    # The runs cover the calls, second after second, one class each.
    assert sum(int(r["end"] - r["start"]) for r in analysis.segments) == len(analysis.calls)


# Each form process() takes, cut into blocks of these sizes (in samples).
FORMS = {
    "int16 1-D": lambda block, channels: block.reshape(-1),
    "int16 2-D": lambda block, channels: block,
    "big-endian int16": lambda block, channels: block.astype(">i2"),
    "strided int16": lambda block, channels: np.repeat(block, 2, axis=0)[::2],
    "bytes": lambda block, channels: block.astype("<i2").tobytes(),
    "bytearray": lambda block, channels: bytearray(block.astype("<i2").tobytes()),
    "memoryview": lambda block, channels: memoryview(block.astype("<i2").tobytes()),
}


@pytest.mark.parametrize("form", FORMS)
@pytest.mark.parametrize("wav", SIGNALS[:3], ids=lambda p: p.stem)
def test_process_in_blocks_gives_the_features(wav, form):
    rate, samples = wav_samples(wav)
    analyzer = harkwave.Analyzer(rate, samples.shape[1])
    pieces = []
    sizes = [1, 441, 7, 20000, 960, 65536]
    pos = k = 0
    while pos < len(samples):
        n = sizes[k % len(sizes)]
        pieces.append(analyzer.process(FORMS[form](samples[pos:pos + n], samples.shape[1])))
        pos += n
        k += 1
    check_seconds_equal_features_csv(np.concatenate(pieces), wav.with_suffix(".features.csv"))


def test_bytes_cut_inside_samples_give_the_same_seconds():
    wav = SIGNALS[0]
    rate, samples = wav_samples(wav)
    data = samples.astype("<i2").tobytes()
    analyzer = harkwave.Analyzer(rate, samples.shape[1])
    pieces = [analyzer.process(data[i:i + 4099]) for i in range(0, len(data), 4099)]
    check_seconds_equal_features_csv(np.concatenate(pieces), wav.with_suffix(".features.csv"))


@pytest.mark.parametrize("rate", [48000, 22050])  # 22050 Hz is converted on the way in
def test_a_signal_made_here_matches_the_command_line(tmp_path, cli, rate):
    # 7.5 s of stereo: a tone that fades into noise, with pauses.
    rng = np.random.default_rng(16)
    t = np.arange(int(7.5 * rate)) / rate
    left = 9000 * np.sin(2 * np.pi * 220 * t) * np.exp(-t / 3) + rng.normal(0, 300 + 900 * t, t.size)
    left[int(2 * rate):int(2.6 * rate)] = 0
    samples = np.stack([left, rng.normal(0, 3000, t.size)], axis=1).clip(-32768, 32767).astype(np.int16)
    wav = tmp_path / "made.wav"
    write_wav(wav, samples, rate)
    if rate != 48000 and subprocess.run([cli, "features", str(wav)], capture_output=True).returncode != 0:
        pytest.skip("this build converts no other rate (no FFmpeg)")
    for smooth in (False, True):
        analysis = harkwave.analyze(wav, smooth=smooth)
        assert analysis.format.converted == (rate != 48000)
        assert analysis.format.sample_rate == rate
        features = subprocess.run([cli, "features", str(wav)], check=True, capture_output=True, text=True).stdout
        (tmp_path / "features.csv").write_text(features)
        check_seconds_equal_features_csv(analysis.seconds, tmp_path / "features.csv")
        args = [cli, "analyze", "--csv"] + (["--smooth"] if smooth else []) + [str(wav)]
        report = subprocess.run(args, check=True, capture_output=True, text=True).stdout
        (tmp_path / "report.csv").write_text(report)
        check_calls_equal_report_csv(analysis.calls, tmp_path / "report.csv")
        # The runs are the JSON document's.
        args = [cli, "analyze", "--json"] + (["--smooth"] if smooth else []) + [str(wav)]
        document = json.loads(subprocess.run(args, check=True, capture_output=True, text=True).stdout)
        runs = [(r["start"], r["end"], r["classId"], r["confidence"]) for r in document["files"][0]["runs"]]
        assert len(runs) > 1
        assert [tuple(r) for r in analysis.segments.tolist()] == runs


def test_raw_input_is_read_as_the_command_line_reads_it(tmp_path):
    wav = SIGNALS[0]
    rate, samples = wav_samples(wav)
    raw = tmp_path / "signal.raw"
    raw.write_bytes(samples.astype("<i2").tobytes())
    analysis = harkwave.analyze(raw, raw=(rate, samples.shape[1]))
    assert analysis.format.container == "raw"
    check_seconds_equal_features_csv(analysis.seconds, wav.with_suffix(".features.csv"))
    check_calls_equal_report_csv(analysis.calls, wav.with_suffix(".report.csv"))


@pytest.mark.parametrize("path", RESULT_FILES, ids=lambda p: p.stem)
def test_result_files_report_as_the_command_line(path, tmp_path):
    loaded = harkwave.load_result_file(path)
    check_calls_equal_report_csv(loaded.calls, path.with_suffix(".report.csv"))
    # What is saved loads back as the same store with the same report.
    saved = tmp_path / "saved.txt"
    harkwave.save_result_file(saved, loaded)
    again = harkwave.load_result_file(saved)
    assert again.store == loaded.store
    check_calls_equal_report_csv(again.calls, path.with_suffix(".report.csv"))

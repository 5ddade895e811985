"""Float arrays and any rate: the Analyzer converts them exactly as the
command line converts a file holding the same samples."""

import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

import harkwave
from conftest import SIGNALS, check_seconds_equal_features_text, wav_samples

# WAVE_FORMAT_PCM and WAVE_FORMAT_IEEE_FLOAT.
FORMAT_TAGS = {"int16": 1, "float32": 3, "float64": 3}


def write_any_wav(path, samples, sample_rate):
    """A WAV file of frames x channels samples in their own type (16-bit PCM or IEEE float)."""
    samples = np.asarray(samples)
    little = samples.astype(samples.dtype.newbyteorder("<"))
    channels = samples.shape[1]
    width = samples.dtype.itemsize
    data = little.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, FORMAT_TAGS[samples.dtype.name], channels, sample_rate,
                                    sample_rate * channels * width, channels * width, width * 8)
    header += b"data" + struct.pack("<I", len(data))
    Path(path).write_bytes(header + data)


def signal(rate, channels, seconds, dtype):
    """Speech-like bursts over a tone with a little noise, reproducible."""
    t = np.arange(int(rate * seconds)) / rate
    rng = np.random.default_rng(26)
    voice = np.sin(2 * np.pi * 190 * t) * (np.sin(2 * np.pi * 3 * t) > 0) * 0.6
    mix = voice + np.sin(2 * np.pi * 1000 * t) * 0.2 + rng.normal(0, 0.05, len(t))
    frames = np.stack([mix * (1 - 0.3 * c) for c in range(channels)], axis=1)
    if dtype == "int16":
        return np.clip(np.round(frames * 32767), -32768, 32767).astype(np.int16)
    return frames.astype(dtype)


def cli_features(cli, path):
    run = subprocess.run([cli, "features", str(path)], capture_output=True, text=True, check=True)
    return run.stdout


def analyse_in_blocks(analyzer, samples, block):
    parts = [analyzer.process(samples[i:i + block]) for i in range(0, len(samples), block)]
    return np.concatenate(parts + [analyzer.flush()])


CASES = [
    (16000, 1, "float32"),
    (16000, 1, "int16"),
    (22050, 2, "int16"),
    (32000, 2, "float64"),
    (44100, 1, "float32"),  # the format converted, not the rate
    (48000, 2, "float64"),
    (8000, 3, "float32"),   # mixed down to mono, as the command line mixes
]


@pytest.mark.parametrize("rate, channels, dtype", CASES, ids=lambda v: str(v))
def test_converted_samples_give_the_command_lines_features(tmp_path, cli, rate, channels, dtype):
    samples = signal(rate, channels, 4.5, dtype)
    wav = tmp_path / "input.wav"
    write_any_wav(wav, samples, rate)
    expected = cli_features(cli, wav)
    for block in (len(samples), 777):  # how the stream is cut changes nothing
        analyzer = harkwave.Analyzer(rate, channels)
        seconds = analyse_in_blocks(analyzer, samples, block)
        check_seconds_equal_features_text(seconds, expected)
    assert harkwave.analyze(wav).format.analysed_sample_rate == analyzer.analysed_format[0]
    assert len(seconds) == 4


def test_full_scale_floats_are_the_16_bit_samples(tmp_path):
    # The command line's float conversion rounds to the nearest 16-bit value
    # and clips: floats made from 16-bit samples give those samples back.
    rate, samples = wav_samples(SIGNALS[0])
    expected = harkwave.Analyzer(rate, samples.shape[1]).process(samples)
    for dtype in ("float32", "float64"):
        floats = samples.astype(dtype) / 32768
        analyzer = harkwave.Analyzer(rate, samples.shape[1])
        got = np.concatenate([analyzer.process(floats), analyzer.flush()]).astype(harkwave.SECOND_DTYPE)
        assert got.tobytes() == expected.tobytes(), dtype
    loud = harkwave.Analyzer(rate, 1).process(np.full(rate * 2, 3.0, dtype=np.float32))
    clipped = harkwave.Analyzer(rate, 1).process(np.full(rate * 2, 32767, dtype=np.int16))
    assert loud.tobytes() == clipped.tobytes()


def test_a_stream_keeps_its_sample_type_until_reset():
    analyzer = harkwave.Analyzer(16000, 1)
    analyzer.process(np.zeros(100, dtype=np.float32))
    with pytest.raises(TypeError, match="float32, not int16"):
        analyzer.process(np.zeros(100, dtype=np.int16))
    with pytest.raises(TypeError, match="float32, not int16"):
        analyzer.process(bytes(200))
    analyzer.reset()
    analyzer.process(np.zeros(100, dtype=np.int16))
    with pytest.raises(ValueError, match="not whole frames"):
        harkwave.Analyzer(16000, 2).process(np.zeros(3, dtype=np.float32))


def test_bytes_at_another_rate_are_cut_anywhere(tmp_path, cli):
    samples = signal(11025, 2, 3.2, "int16")
    data = samples.astype("<i2").tobytes()
    analyzer = harkwave.Analyzer(11025, 2)
    parts = [analyzer.process(data[i:i + 1001]) for i in range(0, len(data), 1001)]
    wav = tmp_path / "bytes.wav"
    write_any_wav(wav, samples, 11025)
    check_seconds_equal_features_text(np.concatenate(parts + [analyzer.flush()]), cli_features(cli, wav))

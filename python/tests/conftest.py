"""Where the tests find the conformance vectors and the command line.

HARKWAVE_CONFORMANCE_DIR and HARKWAVE_CLI are set by the CMake test; run by
hand, the tree's own tests/conformance and build/cli/harkwave are used.
"""

import os
import struct
from pathlib import Path

import numpy as np
import pytest

ROOT = Path(__file__).resolve().parents[2]
CONFORMANCE = Path(os.environ.get("HARKWAVE_CONFORMANCE_DIR", ROOT / "tests" / "conformance"))
SIGNALS = sorted((CONFORMANCE / "signals").glob("*.wav"))
RESULT_FILES = sorted((CONFORMANCE / "result-files").glob("*.txt"))


def write_wav(path, samples, sample_rate):
    """A canonical 16-bit PCM WAV file of int16 samples (frames x channels)."""
    samples = np.asarray(samples, dtype="<i2")
    if samples.ndim == 1:
        samples = samples[:, None]
    channels = samples.shape[1]
    data = samples.tobytes()
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, sample_rate, sample_rate * channels * 2, channels * 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    Path(path).write_bytes(header + data)


def wav_samples(path):
    """The frames x channels int16 samples of a canonical WAV file."""
    data = Path(path).read_bytes()
    channels = struct.unpack_from("<H", data, 22)[0]
    rate = struct.unpack_from("<I", data, 24)[0]
    return rate, np.frombuffer(data, dtype="<i2", offset=44).reshape(-1, channels)


def read_csv(path):
    """A CSV file with a header, as (names, rows of strings)."""
    lines = Path(path).read_text().splitlines()
    return lines[0].split(","), [line.split(",") for line in lines[1:]]


def check_seconds_equal_features_text(seconds, text):
    """The seconds equal, bit for bit, the CSV that `harkwave features` printed."""
    lines = text.splitlines()
    names = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    assert list(seconds.dtype.names) == names
    assert len(seconds) == len(rows)
    for i, name in enumerate(names):
        column = [row[i] for row in rows]
        if name in ("second", "classId"):
            assert seconds[name].tolist() == [int(v) for v in column], name
        else:
            # float() of a %.17g text is the exact double: equal means equal bits.
            expected = np.array([float(v) for v in column])
            assert np.array_equal(seconds[name].view(np.uint64), expected.view(np.uint64)), name


@pytest.fixture(scope="session")
def cli():
    path = os.environ.get("HARKWAVE_CLI", str(ROOT / "build" / "cli" / "harkwave"))
    if not Path(path).is_file():
        pytest.skip("the harkwave command line is not built")
    return path

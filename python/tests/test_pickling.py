"""The functions and their results travel between processes (a process
pool, a cluster's workers) and come back equal."""

import multiprocessing
import pickle

import numpy as np
import pytest

import harkwave
from conftest import RESULT_FILES, SIGNALS


def same_store(a, b):
    return len(a) == len(b) and all(x == y for x, y in zip(a, b))


@pytest.mark.parametrize("function", [harkwave.analyze, harkwave.load_result_file, harkwave.save_result_file])
def test_the_functions_pickle_by_name(function):
    assert pickle.loads(pickle.dumps(function)) is function
    assert function.__doc__  # the extension's help


def test_an_analysis_pickles_whole():
    a = harkwave.analyze(SIGNALS[0], smooth=True)
    b = pickle.loads(pickle.dumps(a, protocol=pickle.HIGHEST_PROTOCOL))
    assert type(b) is harkwave.Analysis
    assert b.name == a.name
    for field in ("seconds", "calls", "segments"):
        assert getattr(b, field).dtype == getattr(a, field).dtype
        np.testing.assert_array_equal(getattr(b, field), getattr(a, field))
    assert same_store(b.store, a.store)
    assert b.audio_seconds == a.audio_seconds
    assert b.warnings == a.warnings
    for field in ("container", "codec", "sample_rate", "channels", "sample_format", "converted",
                  "analysed_sample_rate", "analysed_channels"):
        assert getattr(b.format, field) == getattr(a.format, field)
    assert str(b.format) == str(a.format)


def test_a_result_file_and_a_segment_pickle():
    r = harkwave.load_result_file(RESULT_FILES[0])
    s = pickle.loads(pickle.dumps(r))
    np.testing.assert_array_equal(s.calls, r.calls)
    np.testing.assert_array_equal(s.segments, r.segments)
    assert same_store(s.store, r.store)
    assert (s.name, s.warnings) == (r.name, r.warnings)
    assert r.store and pickle.loads(pickle.dumps(r.store[0])) == r.store[0]


def test_a_state_of_another_shape_is_refused():
    for cls in (harkwave.Analysis, harkwave.ResultFile, harkwave.InputFormat, harkwave.Segment):
        obj = cls.__new__(cls)
        with pytest.raises(RuntimeError, match="not the state"):
            obj.__setstate__((1, 2))


def test_errors_pickle_with_their_message():
    with pytest.raises(harkwave.Error) as raised:
        harkwave.analyze("/no/such/file.wav")
    back = pickle.loads(pickle.dumps(raised.value))
    assert isinstance(back, harkwave.Error)
    assert str(back) == str(raised.value)


def test_a_process_pool_gives_what_this_process_gives():
    paths = [str(p) for p in SIGNALS]
    with multiprocessing.get_context("spawn").Pool(2) as pool:
        remote = pool.map(harkwave.analyze, paths, chunksize=1)
    for path, r in zip(paths, remote):
        here = harkwave.analyze(path)
        np.testing.assert_array_equal(r.calls, here.calls)
        np.testing.assert_array_equal(r.seconds, here.seconds)

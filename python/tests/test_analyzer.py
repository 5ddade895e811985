"""The Analyzer's stretch cycle, its argument checks, and threads."""

import concurrent.futures
import faulthandler
import os
import signal
import threading
from pathlib import Path

import numpy as np
import pytest

import harkwave
from conftest import SIGNALS, wav_samples, write_wav

S = harkwave.UNITS_PER_SECOND


@pytest.fixture(scope="module")
def music():
    path = next(p for p in SIGNALS if p.stem == "music-44100-stereo")
    return wav_samples(path)[1]


def test_stretches_are_stored_in_order_and_reported(music):
    analyzer = harkwave.Analyzer(44100, 2)
    first = analyzer.process(music[:3 * 44100])
    assert first["second"].tolist() == [0, 1, 2]
    analyzer.set_time_range(20 * S + S // 2, 23 * S)
    assert analyzer.time_range == (20, 23)
    assert analyzer.commit()
    assert not analyzer.commit()  # the same start second again: refused
    records = analyzer.records()
    assert [tuple(r) for r in records[["runStart", "runEnd"]]] != []
    assert all(r["runStart"] <= i < r["runEnd"] for i, r in enumerate(records))

    analyzer.reset()
    assert len(analyzer.records()) == 0 and analyzer.input_time == 0
    second = analyzer.process(music[3 * 44100:5 * 44100])
    assert second["second"].tolist() == [0, 1]  # numbered from the reset
    analyzer.set_time_range(0, 2 * S)
    assert analyzer.commit()
    store = analyzer.store()
    assert [(s.start_second, s.stop_second, len(s.records)) for s in store] == [(0, 2, 2), (20, 23, 3)]
    calls = analyzer.report()
    assert (calls["time"] // S).tolist() == [0, 1, 20, 21, 22]
    # The values carry the classes and confidences of the seconds stored.
    stored = np.concatenate([second, first])
    expected = (stored["classId"] - 1) * 100 + np.trunc(np.minimum(stored["confidence"], 0.99) * 100).astype(int)
    assert calls["value"].tolist() == expected.tolist()


def test_a_stream_that_forgets_its_seconds_keeps_numbering_them(music):
    whole = harkwave.Analyzer(44100, 2).process(music)
    analyzer = harkwave.Analyzer(44100, 2)
    pieces = []
    for i in range(0, len(music), 30000):
        pieces.append(analyzer.process(music[i:i + 30000]))
        analyzer.forget_seconds()
        assert len(analyzer.records()) == 0
    joined = np.concatenate(pieces)  # (field by field: padding bytes are not copied)
    assert all(joined[name].tobytes() == whole[name].tobytes() for name in whole.dtype.names)


def test_a_range_beyond_the_longest_segment_is_refused(music):
    analyzer = harkwave.Analyzer(44100, 2)
    analyzer.process(music[:44100])
    analyzer.set_time_range(0, (harkwave.MAX_SEGMENT_SECONDS + 1) * S)
    assert not analyzer.commit()
    assert analyzer.store() == []


def test_smoothing_reaches_the_store_only_through_a_commit():
    # Seconds are independent, so whole seconds of two signals make any class
    # sequence: A A B A A has an isolated B that smoothing turns into A.
    signals = [wav_samples(p)[1][:, 0] for p in SIGNALS if p.stem.endswith("48000-mono")]
    seconds = [(sig[i * 48000:(i + 1) * 48000], c) for sig in signals
               for i, c in enumerate(harkwave.Analyzer(48000, 1).process(sig)["classId"])]
    a = next(x for x in seconds if x[1] != seconds[0][1])
    b = seconds[0]
    analyzer = harkwave.Analyzer(48000, 1)
    analyzer.process(np.concatenate([a[0], a[0], b[0], a[0], a[0]]))
    before = analyzer.records()
    assert before["classId"].tolist() == [a[1], a[1], b[1], a[1], a[1]]
    analyzer.smooth()
    after = analyzer.records()
    assert after["classId"].tolist() == [a[1]] * 5
    assert after["confidence"][2] == before["confidence"][1]
    analyzer.set_time_range(0, 5 * S)
    assert analyzer.commit()
    assert analyzer.store()[0].records["classId"].tolist() == [a[1]] * 5
    analyzer.reset()
    analyzer.smooth()  # the store is not smoothed again, nor changed
    assert analyzer.store()[0].records["classId"].tolist() == [a[1]] * 5


def test_the_second_channel_changes_nothing(music):
    noisy = music.copy()
    noisy[:, 1] = np.random.default_rng(1).integers(-32768, 32767, len(music), dtype=np.int16)
    a = harkwave.Analyzer(44100, 2).process(music)
    b = harkwave.Analyzer(44100, 2).process(noisy)
    assert a.tobytes() == b.tobytes()


@pytest.mark.parametrize(
    "rate, channels", [(0, 1), (2**40, 1), (44100, 0), (48000, 65), (-44100, 1), (1, 1), (999, 2), (768001, 1)])
def test_formats_the_engine_does_not_take(rate, channels):
    with pytest.raises(ValueError, match="unsupported format"):
        harkwave.Analyzer(rate, channels)


@pytest.mark.parametrize(
    "samples, error",
    [
        (np.zeros(10, dtype=np.float16), TypeError),
        (np.zeros(10, dtype=np.int32), TypeError),
        (np.zeros((10, 3), dtype=np.int16), ValueError),
        (np.zeros((2, 5, 2), dtype=np.int16), ValueError),
        ([1, 2, 3], TypeError),
        ("text", TypeError),
    ],
    ids=["float16", "int32", "three columns", "3-D", "list", "str"])
def test_samples_of_another_kind_are_refused(samples, error):
    analyzer = harkwave.Analyzer(48000, 2)
    with pytest.raises(error):
        analyzer.process(samples)
    assert analyzer.input_time == 0  # nothing was fed


def test_files_on_a_thread_pool_give_what_one_thread_gives():
    files = SIGNALS * 3
    alone = [harkwave.analyze(f) for f in files]
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        pooled = list(pool.map(harkwave.analyze, files))
    threaded = [harkwave.analyze(f, threads=0) for f in SIGNALS]  # each file split over the CPUs
    for a, b in zip(alone + alone, pooled + threaded):
        assert a.seconds.tobytes() == b.seconds.tobytes()
        assert a.calls.tobytes() == b.calls.tobytes()


def test_threads_sharing_one_analyzer_take_turns(music):
    expected = harkwave.Analyzer(44100, 2).process(np.concatenate([music] * 8))
    shared = harkwave.Analyzer(44100, 2)
    block = 44100  # whole seconds: any order of the blocks gives the same seconds
    chunks = [music[i:i + block] for i in range(0, len(music), block)] * 8
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        got = list(pool.map(shared.process, chunks))
    got = np.concatenate(got)
    assert len(got) == len(expected)
    assert sorted(got["second"].tolist()) == list(range(len(expected)))


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="needs FIFOs")
def test_analyze_releases_the_gil_while_it_reads(tmp_path):
    # analyze() blocks reading a FIFO that this thread fills: if it kept the
    # GIL, this thread could never write and both would wait for ever.
    fifo = tmp_path / "audio.wav"
    os.mkfifo(fifo)
    source = SIGNALS[0]
    result = {}
    worker = threading.Thread(target=lambda: result.setdefault("analysis", harkwave.analyze(fifo)))
    faulthandler.dump_traceback_later(120, exit=True)
    try:
        worker.start()
        with open(fifo, "wb") as writer:
            writer.write(source.read_bytes())
        worker.join()
    finally:
        faulthandler.cancel_dump_traceback_later()
    assert result["analysis"].calls.tobytes() == harkwave.analyze(source).calls.tobytes()


class Stop(Exception):
    pass


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="needs FIFOs and signals")
def test_a_signal_stops_analyze_with_its_handlers_exception(tmp_path):
    # Ctrl-C on a long file: the handler's exception comes out of analyze(),
    # raised between two blocks, and the rest is not read. The writer signals
    # only once analyze() has opened the FIFO, then offers far more audio.
    fifo = tmp_path / "audio.raw"  # headerless: read to its end, however long
    os.mkfifo(fifo)
    rate, samples = wav_samples(SIGNALS[0])
    data = samples.tobytes()
    stopped_reading = []

    def write():
        try:
            with open(fifo, "wb") as writer:
                writer.write(data)
                os.kill(os.getpid(), signal.SIGINT)
                for _ in range(2000):
                    writer.write(data)
        except BrokenPipeError:
            stopped_reading.append(True)

    previous = signal.signal(signal.SIGINT, lambda number, frame: (_ for _ in ()).throw(Stop()))
    writer = threading.Thread(target=write)
    faulthandler.dump_traceback_later(120, exit=True)
    try:
        writer.start()
        with pytest.raises(Stop):
            harkwave.analyze(fifo, raw=(rate, samples.shape[1]))
    finally:
        signal.signal(signal.SIGINT, previous)
        writer.join()
        faulthandler.cancel_dump_traceback_later()
    assert stopped_reading


@pytest.mark.skipif(not hasattr(os, "sched_setaffinity") or not Path("/proc/self/task").is_dir(),
                    reason="needs the affinity and /proc")
def test_a_thread_count_above_the_cpus_is_capped_to_them(tmp_path):
    # On one CPU, threads=1000 analyses on the calling thread alone; a thread
    # watching the process's threads meanwhile sees no more than before.
    rate, samples = wav_samples(SIGNALS[0])
    long_file = tmp_path / "long.wav"
    write_wav(long_file, np.concatenate([samples] * 12), rate)
    saved = os.sched_getaffinity(0)
    seen = []
    done = threading.Event()

    def watch():
        while not done.is_set():
            seen.append(len(os.listdir("/proc/self/task")))

    os.sched_setaffinity(0, {min(saved)})
    try:
        before = len(os.listdir("/proc/self/task"))
        watcher = threading.Thread(target=watch)
        watcher.start()
        capped = harkwave.analyze(long_file, threads=1000)
        done.set()
        watcher.join()
    finally:
        os.sched_setaffinity(0, saved)
    assert max(seen) <= before + 1  # the watcher itself
    assert capped.seconds.tobytes() == harkwave.analyze(long_file).seconds.tobytes()

"""Type hints for the extension harkwave._harkwave."""

import os
from typing import Iterable, List, Optional, Tuple, Union

import numpy as np
import numpy.typing as npt

_Path = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Samples = Union[npt.NDArray[np.int16], npt.NDArray[np.float32], npt.NDArray[np.float64], bytes, bytearray, memoryview]

SECOND_DTYPE: np.dtype
"""second (int64), meanZeroCrossings, meanThresholdCrossings, meanPeriodicity,
agreementRatio, meanMagnitude, quietRatio, aperiodicRatio (float64),
classId (int32), confidence (float64): the columns of `harkwave features`."""
RECORD_DTYPE: np.dtype
"""classId, runStart, runEnd, runLength (int32), confidence (float64)."""
CALL_DTYPE: np.dtype
"""time (int64, 100 ns units), value (int32)."""
SEGMENT_DTYPE: np.dtype
"""start, end (float64 seconds), classId (int32), confidence (float64, the mean of the
run's stored confidences): the command line's runs table."""
UNITS_PER_SECOND: int
MAX_SEGMENT_SECONDS: int
__version__: str

class Error(Exception):
    """A file that cannot be analysed, read or written; the message is the command line's."""

class MissingFileError(Error, FileNotFoundError):
    """A file that does not exist: a harkwave.Error and a FileNotFoundError."""

class PermissionDeniedError(Error, PermissionError):
    """A file the user may not read or write: a harkwave.Error and a PermissionError."""

class Segment:
    """A stored segment: seconds start_second to stop_second (exclusive) and its records."""

    def __init__(self, start_second: int, stop_second: int, records: Optional[npt.ArrayLike] = ...) -> None: ...
    @property
    def start_second(self) -> int: ...
    @property
    def stop_second(self) -> int: ...
    @property
    def records(self) -> np.ndarray:
        """RECORD_DTYPE array."""

class Analyzer:
    """The engine for one stream of any rate and channel count; what the engine
    does not take as it is (16-bit, 44100 or 48000 Hz, 1 or 2 channels) is
    converted as `harkwave analyze` converts a file of the same samples."""

    def __init__(self, sample_rate: int, channels: int) -> None: ...
    @property
    def sample_rate(self) -> int: ...
    @property
    def channels(self) -> int: ...
    @property
    def analysed_format(self) -> Tuple[int, int]:
        """(sample rate, channels) of the 16-bit PCM the engine analyses."""
    def process(self, samples: _Samples) -> np.ndarray:
        """Analyses a block (int16, or float32/float64 full scale at -1 and 1);
        returns the seconds it completed (SECOND_DTYPE)."""
    def flush(self) -> np.ndarray:
        """Ends a converted stream; returns the seconds what the resampler held completed."""
    def forget_seconds(self) -> None:
        """Drops the seconds process() returned, for endless streams; numbering goes on."""
    @property
    def input_time(self) -> int:
        """Length of the input since creation or the last reset, 100 ns units."""
    def set_time_range(self, start_time: int, stop_time: int) -> None: ...
    @property
    def time_range(self) -> Tuple[int, int]:
        """(start, stop) in whole seconds."""
    def commit(self) -> bool:
        """Stores the seconds as a segment of the time range; False when refused."""
    def reset(self) -> None: ...
    def smooth(self) -> None: ...
    def records(self) -> np.ndarray:
        """The per-second list since the last reset (RECORD_DTYPE)."""
    def report(self) -> np.ndarray:
        """Joins touching segments, then one call per stored second (CALL_DTYPE)."""
    def store(self) -> List[Segment]: ...
    def load_result_file(self, path: _Path) -> None: ...
    def save_result_file(self, path: _Path) -> None: ...

class InputFormat:
    """What an analysed file was, and what the engine got."""

    @property
    def container(self) -> str: ...
    @property
    def codec(self) -> str: ...
    @property
    def sample_rate(self) -> int: ...
    @property
    def channels(self) -> int: ...
    @property
    def sample_format(self) -> str: ...
    @property
    def converted(self) -> bool: ...
    @property
    def analysed_sample_rate(self) -> int: ...
    @property
    def analysed_channels(self) -> int: ...

class Analysis:
    """What analyze() found in a file."""

    @property
    def name(self) -> str: ...
    @property
    def seconds(self) -> np.ndarray:
        """SECOND_DTYPE: every completed second, as `harkwave features` prints them."""
    @property
    def calls(self) -> np.ndarray:
        """CALL_DTYPE: the report, as `harkwave analyze --csv` prints it."""
    @property
    def segments(self) -> np.ndarray:
        """SEGMENT_DTYPE: the runs of one class."""
    @property
    def store(self) -> List[Segment]: ...
    @property
    def format(self) -> InputFormat: ...
    @property
    def audio_seconds(self) -> float: ...
    @property
    def warnings(self) -> List[str]: ...

class ResultFile:
    """A loaded result file: its store and its report."""

    @property
    def name(self) -> str: ...
    @property
    def calls(self) -> np.ndarray: ...
    @property
    def segments(self) -> np.ndarray: ...
    @property
    def store(self) -> List[Segment]: ...
    @property
    def warnings(self) -> List[str]: ...

def analyze(
    path: _Path,
    *,
    smooth: bool = ...,
    raw: Optional[Tuple[int, int]] = ...,
    stream: Optional[int] = ...,
    convert: bool = ...,
    threads: int = ...,
) -> Analysis:
    """Analyses a file as `harkwave analyze` does; raises Error with its message.

    Signal handlers run between blocks: Ctrl-C stops a long file with KeyboardInterrupt.
    raw and stream are checked as the command line checks --raw and --stream (ValueError)."""

def load_result_file(path: _Path) -> ResultFile:
    """Loads and reports a result file as `harkwave report` does."""

def save_result_file(path: _Path, store: Union[Iterable[Segment], Analysis, ResultFile]) -> None:
    """Writes a store as a result file; a failure leaves a previous file whole."""

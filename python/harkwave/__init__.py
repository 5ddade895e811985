"""Harkwave: every second of 16-bit PCM classified as class 1, 2 or 3.

The engine of the ``harkwave`` command line, bit for bit:

- ``analyze(path)`` reads a file as ``harkwave analyze`` does and returns an
  ``Analysis``: ``seconds`` (the columns of ``harkwave features``), ``calls``
  (the report), ``segments`` (runs of one class), ``store`` and ``format``.
- ``Analyzer(sample_rate, channels)`` analyses a stream block by block:
  ``process(samples)`` returns the seconds each block completed.
- ``load_result_file(path)`` / ``save_result_file(path, store)``.

Analysis runs without the GIL: threads analyse files in parallel.
"""

from ._harkwave import (
    CALL_DTYPE,
    MAX_SEGMENT_SECONDS,
    RECORD_DTYPE,
    SECOND_DTYPE,
    SEGMENT_DTYPE,
    UNITS_PER_SECOND,
    Analysis,
    Analyzer,
    Error,
    InputFormat,
    ResultFile,
    Segment,
    __version__,
    analyze,
    load_result_file,
    save_result_file,
)

__all__ = [
    "CALL_DTYPE",
    "MAX_SEGMENT_SECONDS",
    "RECORD_DTYPE",
    "SECOND_DTYPE",
    "SEGMENT_DTYPE",
    "UNITS_PER_SECOND",
    "Analysis",
    "Analyzer",
    "Error",
    "InputFormat",
    "ResultFile",
    "Segment",
    "__version__",
    "analyze",
    "load_result_file",
    "save_result_file",
]

"""Harkwave: every second of 16-bit PCM classified as class 1, 2 or 3.

The engine of the ``harkwave`` command line, bit for bit:

- ``analyze(path)`` reads a file as ``harkwave analyze`` does and returns an
  ``Analysis``: ``seconds`` (the columns of ``harkwave features``), ``calls``
  (the report), ``segments`` (runs of one class), ``store`` and ``format``.
- ``Analyzer(sample_rate, channels)`` analyses a stream block by block:
  ``process(samples)`` returns the seconds each block completed. Any rate
  and channel count, int16 or float32/float64 arrays: what the engine does
  not take as it is is converted as the command line converts a file of the
  same samples (``flush()`` at the end of such a stream).
- ``load_result_file(path)`` / ``save_result_file(path, store)``.

A file that does not exist raises ``MissingFileError`` (a
``FileNotFoundError``), one that may not be read ``PermissionDeniedError`` (a
``PermissionError``); both are ``harkwave.Error``, as is every other file
that cannot be analysed. Bad arguments raise ``ValueError`` or ``TypeError``.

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
    MissingFileError,
    PermissionDeniedError,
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
    "MissingFileError",
    "PermissionDeniedError",
    "ResultFile",
    "Segment",
    "__version__",
    "analyze",
    "load_result_file",
    "save_result_file",
]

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

Analysis runs without the GIL: threads analyse files in parallel. The
functions and their results pickle, so processes and a cluster's workers
run them too: ``client.map(harkwave.analyze, paths)`` on a
``dask.distributed`` client.
"""

import functools as _functools
import os as _os
from typing import Iterable as _Iterable, Optional as _Optional, Tuple as _Tuple, Union as _Union

from . import _harkwave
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
)


# The module's functions are defined here, in Python, so that they pickle by
# name (harkwave.analyze): the extension's own functions do not pickle. They
# take the extension's help, and keep their own names in this module.
_WRAPPED = ("__doc__",)
_Path = _Union[str, bytes, "_os.PathLike[str]", "_os.PathLike[bytes]"]


@_functools.wraps(_harkwave.analyze, assigned=_WRAPPED)
def analyze(
    path: _Path,
    *,
    smooth: bool = False,
    raw: _Optional[_Tuple[int, int]] = None,
    stream: _Optional[int] = None,
    convert: bool = True,
    threads: int = 1,
) -> Analysis:
    return _harkwave.analyze(path, smooth=smooth, raw=raw, stream=stream, convert=convert, threads=threads)


@_functools.wraps(_harkwave.load_result_file, assigned=_WRAPPED)
def load_result_file(path: _Path) -> ResultFile:
    return _harkwave.load_result_file(path)


@_functools.wraps(_harkwave.save_result_file, assigned=_WRAPPED)
def save_result_file(
    path: _Path,
    store: _Union[_Iterable[Segment], Analysis, ResultFile],
) -> None:
    return _harkwave.save_result_file(path, store)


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

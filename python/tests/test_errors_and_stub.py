"""Errors carry the command line's messages; files are never half written;
the type stub describes exactly what the module has."""

import ast
import errno
import os
import pwd
import stat
import subprocess
import sys
import warnings
from pathlib import Path

import pytest

import harkwave
from conftest import SIGNALS

STUB = Path(harkwave.__file__).with_name("_harkwave.pyi")


def cli_message(cli, *args):
    """What `harkwave ARGS` says on standard error, without the program's name."""
    run = subprocess.run([cli, *args], capture_output=True, text=True)
    assert run.returncode != 0
    line = run.stderr.splitlines()[0]
    assert line.startswith("harkwave: ")
    return line[len("harkwave: "):]


def test_analyze_errors_are_the_command_lines(tmp_path, cli):
    text = tmp_path / "notes.txt"
    text.write_text("not audio at all\n" * 10)
    odd = tmp_path / "odd.wav"
    odd.write_bytes(b"RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00"
                    b"\x44\xac\x00\x00\x02\x00\x10\x00data\x00\x00\x00\x00")
    cases = [(tmp_path / "missing.wav", {}, []), (text, {}, []), (odd, {"convert": False}, ["--no-convert"])]
    for path, options, cli_options in cases:
        with pytest.raises(harkwave.Error) as raised:
            harkwave.analyze(path, **options)
        assert str(raised.value) == cli_message(cli, "analyze", *cli_options, str(path))


@pytest.mark.parametrize(
    "options, message",
    [
        ({"raw": (22050, 1)}, "raw rate 22050 is not supported"),
        ({"raw": (44100, 0)}, "raw channels 0 is not supported"),
        ({"raw": (48000, 3)}, "raw channels 3 is not supported"),
        ({"raw": (48000, 1), "stream": 1}, "headerless raw input has one"),
        ({"stream": -2}, "from 0"),
    ])
def test_options_the_engine_cannot_honour_are_refused(tmp_path, options, message):
    path = tmp_path / "any.raw"
    path.write_bytes(bytes(48000))
    with pytest.raises(ValueError, match=message):
        harkwave.analyze(path, **options)


def test_result_file_errors(tmp_path, cli):
    audio = Path(__file__).resolve().parents[2] / "tests/conformance/signals/tone-44100-stereo.wav"
    folder = tmp_path / "folder"
    folder.mkdir()
    (folder / "a.txt").write_text("1\n0\n1\n0,1,1,1,0.5\n")
    for path in (tmp_path / "missing.txt", folder, audio):
        with pytest.raises(harkwave.Error) as raised:
            harkwave.load_result_file(path)
        assert str(raised.value) == cli_message(cli, "report", str(path))

    unwritable = tmp_path / "no-such-folder" / "out.txt"
    with pytest.raises(harkwave.Error, match="cannot write the result file"):
        harkwave.save_result_file(unwritable, [harkwave.Segment(0, 1, [(1, 0, 1, 1, 0.5)])])
    assert not unwritable.exists()


def test_result_file_warnings_are_the_command_lines(cli):
    files = Path(__file__).resolve().parents[2] / "tests/conformance/result-files"
    warned = 0
    for path in sorted(files.glob("*.txt")):
        run = subprocess.run([cli, "report", "--csv", str(path)], capture_output=True, text=True, check=True)
        prefix = "harkwave: " + str(path) + ": warning: "
        expected = [line[len(prefix):] for line in run.stderr.splitlines() if line.startswith(prefix)]
        assert harkwave.load_result_file(path).warnings == expected, path.name
        warned += bool(expected)
    assert warned > 0  # the odd files are warned about


def test_a_store_the_file_cannot_hold_leaves_the_old_file_whole(tmp_path):
    path = tmp_path / "kept.txt"
    # Records in RECORD_DTYPE order: classId first.
    harkwave.save_result_file(path, [harkwave.Segment(10, 12, [(1, 0, 2, 2, 0.99), (1, 0, 2, 2, 0.99)])])
    before = path.read_bytes()
    assert before == b"1\n10\n12\n0,2,2,1,0.99\n0,2,2,1,0.99\n"
    for store in ([harkwave.Segment(2**33, 2**33)], [harkwave.Segment(0, 1, [(1, 0, 1, 1, float("nan"))])]):
        with pytest.raises(harkwave.Error, match="cannot be written as a result file"):
            harkwave.save_result_file(path, store)
        assert path.read_bytes() == before
    analyzer = harkwave.Analyzer(44100, 1)
    analyzer.set_time_range(2**33 * harkwave.UNITS_PER_SECOND, 2**33 * harkwave.UNITS_PER_SECOND)
    assert analyzer.commit()
    with pytest.raises(harkwave.Error, match="cannot be written as a result file"):
        analyzer.save_result_file(path)
    assert path.read_bytes() == before


def test_an_analyzer_saves_and_loads_its_store(tmp_path):
    analyzer = harkwave.Analyzer(48000, 2)
    analyzer.load_result_file(Path(__file__).resolve().parents[2] / "tests/conformance/result-files/merge-chain.txt")
    calls = analyzer.report()
    analyzer.save_result_file(tmp_path / "store.txt")
    other = harkwave.Analyzer(44100, 1)
    other.load_result_file(tmp_path / "store.txt")
    assert other.store() == analyzer.store()
    assert other.report().tobytes() == calls.tobytes()
    with pytest.raises(harkwave.Error, match="cannot open the result file"):
        other.load_result_file(tmp_path / "missing.txt")
    assert other.store() == []  # a file that cannot be opened empties the store
    segment = harkwave.Segment(0, 1, [(1, 0, 1, 1, 0.5)])
    assert segment == harkwave.Segment(0, 1, [(1, 0, 1, 1, 0.5)])
    assert segment != harkwave.Segment(0, 1, [(1, 0, 1, 1, 0.25)]) and segment != "text"


def builtin_base(cls):
    """The nearest built-in class a class of the module derives from (object,
    Exception, FileNotFoundError, ...): what it inherits is not ours to list."""
    return next(base for base in cls.__mro__ if base.__module__ == "builtins")


def stub_members():
    tree = ast.parse(STUB.read_text())
    members = {}
    for node in tree.body:
        if isinstance(node, ast.ClassDef):
            members[node.name] = {n.name for n in node.body if isinstance(n, ast.FunctionDef) and not n.name.startswith("_")}
        elif isinstance(node, ast.FunctionDef):
            members[node.name] = None
        elif isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name) and not node.target.id.startswith("_"):
            members[node.target.id] = None
        elif isinstance(node, ast.AnnAssign) and node.target.id == "__version__":
            members["__version__"] = None
    return members


def test_the_stub_names_everything_the_module_has():
    members = stub_members()
    assert set(members) == set(harkwave.__all__)
    for name, methods in members.items():
        if methods is None:
            continue
        cls = getattr(harkwave, name)
        inherited = set(dir(builtin_base(cls)))
        runtime = {m for m in dir(cls) if not m.startswith("_") and m not in inherited}
        assert methods == runtime, name


def test_every_public_name_is_documented():
    for name in harkwave.__all__:
        value = getattr(harkwave, name)
        if not callable(value):
            continue
        assert value.__doc__ and value.__doc__.strip(), name
        if isinstance(value, type):
            inherited = set(dir(builtin_base(value)))
            for member in dir(value):
                if not member.startswith("_") and member not in inherited:
                    assert getattr(value, member).__doc__, f"{name}.{member}"


def run_as_a_user_who_may_not_read(code):
    """Runs Python code in a process that may not read files made mode 000:
    this one when it is not root, else one as the user nobody."""
    if os.geteuid() != 0:
        exec(code, {"harkwave": harkwave, "pytest": pytest})
        return
    nobody = pwd.getpwnam("nobody")
    package = Path(harkwave.__file__).resolve().parents[1]
    # A checkout in a private folder (mktemp -d makes mode 700) is out of the other user's reach.
    if any(not folder.stat().st_mode & stat.S_IXOTH for folder in (package, *package.parents)):
        pytest.skip(f"the user nobody cannot reach {package}")
    env = dict(os.environ, PYTHONDONTWRITEBYTECODE="1", PYTHONPATH=str(Path(harkwave.__file__).resolve().parents[1]))
    run = subprocess.run([sys.executable, "-c", "import harkwave, pytest\n" + code], env=env, capture_output=True,
                         text=True, user=nobody.pw_uid, group=nobody.pw_gid, cwd="/")
    assert run.returncode == 0, run.stderr


def test_missing_and_unreadable_files_raise_the_standard_errors(tmp_path, cli):
    missing = tmp_path / "missing.wav"
    for call, args in ((harkwave.analyze, ["analyze"]), (harkwave.load_result_file, ["report"]),
                       (harkwave.Analyzer(44100, 1).load_result_file, None)):
        with pytest.raises(FileNotFoundError) as raised:
            call(missing)
        assert isinstance(raised.value, harkwave.MissingFileError) and isinstance(raised.value, harkwave.Error)
        assert raised.value.errno == errno.ENOENT
        if args:
            assert str(raised.value) == cli_message(cli, *args, str(missing))
    locked = tmp_path / "locked.wav"
    locked.write_bytes(b"RIFF")
    locked.chmod(0)
    tmp_path.chmod(0o755)
    run_as_a_user_who_may_not_read(f"""
for call in (harkwave.analyze, harkwave.load_result_file, harkwave.Analyzer(48000, 2).load_result_file):
    with pytest.raises(PermissionError) as raised:
        call({str(locked)!r})
    assert isinstance(raised.value, harkwave.PermissionDeniedError), type(raised.value)
    assert isinstance(raised.value, harkwave.Error)
assert str(pytest.raises(PermissionError, harkwave.analyze, {str(locked)!r}).value) == (
    {str(locked)!r} + ": cannot open: Permission denied")
""")
    # Other failures stay plain harkwave.Error, neither of the two.
    text = tmp_path / "notes.txt"
    text.write_text("not audio\n" * 10)
    with pytest.raises(harkwave.Error) as raised:
        harkwave.analyze(text)
    assert not isinstance(raised.value, OSError)


def test_a_damaged_result_file_is_warned_about_line_by_line(tmp_path):
    damaged = tmp_path / "damaged.result"
    damaged.write_text("1\n10\n12\n0,2,2,5,0.04\n0,2,2,1,9.92\n")
    expected = ["line 4: field 4 (class) reads 5; a class is 1, 2 or 3",
                "line 5: field 5 (confidence) reads 9.92; a confidence is 0 to 1"]
    with pytest.warns(UserWarning) as caught:
        loaded = harkwave.load_result_file(damaged)
    assert loaded.warnings == expected
    assert [str(w.message) for w in caught] == [str(damaged) + ": " + text for text in expected]
    analyzer = harkwave.Analyzer(44100, 2)
    with pytest.warns(UserWarning) as caught:
        analyzer.load_result_file(damaged)
    assert [str(w.message) for w in caught] == [str(damaged) + ": " + text for text in expected]
    assert [s.start_second for s in analyzer.store()] == [10]  # read as the format says, all the same
    clean = tmp_path / "clean.result"
    clean.write_text("1\n10\n11\n0,1,1,1,0.5\n")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        analyzer.load_result_file(clean)
        harkwave.load_result_file(clean)


def test_saving_over_a_recording_is_refused_and_leaves_it_whole(tmp_path):
    talk = tmp_path / "talk.wav"
    talk.write_bytes(SIGNALS[0].read_bytes())
    store = [harkwave.Segment(0, 1, [(1, 0, 1, 1, 0.5)])]
    with pytest.raises(harkwave.Error, match="refusing to write over an existing audio file"):
        harkwave.save_result_file(talk, store)
    assert talk.read_bytes() == SIGNALS[0].read_bytes()
    analyzer = harkwave.Analyzer(44100, 2)
    with pytest.raises(harkwave.Error):
        analyzer.save_result_file(talk)
    assert talk.read_bytes() == SIGNALS[0].read_bytes()

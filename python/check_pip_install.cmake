# The documented install, offline: a virtual environment that sees Debian's
# packages, `pip install --no-build-isolation --no-index` of the checkout,
# then the installed module (not the build tree's) on a conformance signal.
#   -DPYTHON -DSOURCE -DWORK -DSIGNALS
# Exits with 77 (skipped) when this Python has no venv/ensurepip.
execute_process(COMMAND ${PYTHON} -c "import venv, ensurepip" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
  message(STATUS "python3-venv is not installed: skipped")
  cmake_language(EXIT 77)
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(venv ${WORK}/venv)
execute_process(COMMAND ${PYTHON} -m venv --system-site-packages ${venv} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "python3 -m venv failed")
endif()
set(ENV{HARKWAVE_PIP_BUILD_DIR} ${WORK}/build)
set(ENV{PIP_NO_CACHE_DIR} 1)
execute_process(COMMAND ${venv}/bin/pip install --no-build-isolation --no-index ${SOURCE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pip install failed:\n${out}\n${err}")
endif()

set(check [=[
import sys, pathlib, harkwave
venv, signals = pathlib.Path(sys.argv[1]).resolve(), pathlib.Path(sys.argv[2])
assert venv in pathlib.Path(harkwave.__file__).resolve().parents, harkwave.__file__
assert (pathlib.Path(harkwave.__file__).parent / "_harkwave.pyi").is_file()
wav = signals / "speech-44100-mono.wav"
a = harkwave.analyze(wav)
report = [tuple(map(int, l.split(","))) for l in (signals / "speech-44100-mono.report.csv").read_text().splitlines()[1:]]
assert [(int(c["time"]), int(c["value"])) for c in a.calls] == report
rows = (signals / "speech-44100-mono.features.csv").read_text().splitlines()[1:]
assert [",".join([str(s["second"])] + ["%.17g" % s[n] for n in a.seconds.dtype.names[1:8]]
                 + [str(s["classId"]), "%.17g" % s["confidence"]]) for s in a.seconds] == rows
print("installed harkwave", harkwave.__version__, "matches", wav.name)
]=])
file(WRITE ${WORK}/check.py "${check}")
execute_process(COMMAND ${venv}/bin/python ${WORK}/check.py ${venv} ${SIGNALS}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed module failed its check")
endif()

"""Builds the extension harkwave._harkwave with this tree's CMake build.

The engine's compiler flags are part of its results (no fused multiply-add
anywhere, the vector kernels' own instruction sets), so the extension is
never compiled with setuptools' flags: CMake configures the tree for the
interpreter that runs this build and builds the one target.
"""

import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent
# Where the build goes: build-python/ in the checkout unless said otherwise.
BUILD_BASE = Path(os.environ.get("HARKWAVE_PIP_BUILD_DIR", ROOT / "build-python")).resolve()


def project_version():
    text = (ROOT / "CMakeLists.txt").read_text(encoding="utf-8")
    return re.search(r"project\(harkwave VERSION ([0-9.]+)", text).group(1)


class CMakeExtension(Extension):
    def __init__(self, name):
        super().__init__(name, sources=[])


class CMakeBuild(build_ext):
    def build_extension(self, ext):
        tree = BUILD_BASE / "cmake"
        configure = [
            "cmake", "-S", str(ROOT), "-B", str(tree),
            "-DBUILD_TESTING=OFF", "-DHARKWAVE_BENCHMARKS=OFF",
            "-DHARKWAVE_PYTHON=" + sys.executable,
        ]
        if shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        jobs = str(min(6, os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(tree), "--target", "harkwave_python", "-j", jobs], check=True)
        built = next((tree / "python" / "harkwave").glob("_harkwave*.so"))
        target = Path(self.get_ext_fullpath(ext.name))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)
        copied = [target]
        # FFmpeg's decoding, opened only when an input needs it, beside the extension.
        decoding = tree / "input" / "harkwave-ffmpeg.so"
        if decoding.exists():
            shutil.copyfile(decoding, target.parent / decoding.name)
            copied.append(target.parent / decoding.name)
        # The build keeps debugging information; the installed modules need not.
        if shutil.which("strip"):
            for path in copied:
                subprocess.run(["strip", "--strip-debug", str(path)], check=True)


BUILD_BASE.mkdir(parents=True, exist_ok=True)
setup(
    version=project_version(),
    packages=["harkwave"],
    package_dir={"": "python"},
    package_data={"harkwave": ["_harkwave.pyi", "py.typed"]},
    ext_modules=[CMakeExtension("harkwave._harkwave")],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": str(BUILD_BASE)}, "egg_info": {"egg_base": str(BUILD_BASE)}},
    zip_safe=False,
)

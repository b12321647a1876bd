"""Builds qvalea._core: the library's C++ target qvalea_streams, built by CMake from the repository this
folder belongs to, linked statically into one extension module."""
import os
import re
import subprocess
import sysconfig
from pathlib import Path

import numpy
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
SOURCE = Path(os.environ.get("QVALEA_SOURCE_DIR", HERE.parent)).resolve()
CMAKE_BUILD = Path(os.environ.get("QVALEA_CMAKE_BUILD_DIR", SOURCE / "build" / "python")).resolve()
JOBS = os.environ.get("QVALEA_JOBS", str(min(8, os.cpu_count() or 1)))
# The module's flags for reproducible floating point, and C++20 for qvalea/stream.hpp.
CXX_FLAGS = ["-std=c++20", "-O2", "-ffp-contract=off", "-fno-fast-math", "-fvisibility=hidden",
             "-Wall", "-Wextra"]


if not (SOURCE / "CMakeLists.txt").is_file():
    raise SystemExit(f"qvalea: no CMake project at {SOURCE}; set QVALEA_SOURCE_DIR to the repository")


def project_version():
    """The one statement of the version: project(qvalea VERSION x.y.z) in the top-level CMakeLists.txt."""
    match = re.search(r"project\(qvalea VERSION ([0-9]+\.[0-9]+\.[0-9]+)", (SOURCE / "CMakeLists.txt").read_text())
    if match is None:
        raise SystemExit(f"qvalea: no project(qvalea VERSION ...) in {SOURCE / 'CMakeLists.txt'}")
    return match.group(1)


class BuildWithCMake(build_ext):
    """Builds the static library qvalea_streams through the repository's CMake project first."""

    def run(self):
        subprocess.check_call([
            "cmake", "-S", str(SOURCE), "-B", str(CMAKE_BUILD), "-DCMAKE_BUILD_TYPE=Release",
            "-DQVALEA_BUILD_TESTS=OFF", "-DQVALEA_BUILD_BENCH=OFF", "-DQVALEA_BUILD_FUZZ=OFF"])
        subprocess.check_call(["cmake", "--build", str(CMAKE_BUILD), "-j", JOBS, "--target", "qvalea_streams"])
        for extension in self.extensions:
            extension.extra_objects = [str(CMAKE_BUILD / "libqvalea_streams.a")]
            extension.depends = extension.extra_objects
        super().run()

    def build_extensions(self):
        # The C flags Python was built with include options for C only; C++20 needs none of them.
        self.compiler.compiler_so = [flag for flag in self.compiler.compiler_so if flag != "-Wstrict-prototypes"]
        super().build_extensions()


core = Extension(
    "qvalea._core",
    sources=sorted(str(path.relative_to(HERE)) for path in (HERE / "src").glob("*.cpp")),
    include_dirs=[str(SOURCE / "include"), numpy.get_include(), sysconfig.get_paths()["include"]],
    extra_compile_args=CXX_FLAGS,
    libraries=["pthread", "dl"],
    language="c++",
)

# The package's metadata is in pyproject.toml; here are the version and what is built.
setup(
    version=project_version(),
    packages=["qvalea"],
    package_data={"qvalea": ["py.typed", "*.pyi"]},
    ext_modules=[core],
    cmdclass={"build_ext": BuildWithCMake},
)

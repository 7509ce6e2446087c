"""How the extension brackenfold_tileset._native is compiled: its own
sources in native/ and the project's core, ../src/core, every file of it,
into one self-contained module on the limited API of Python 3.9 (abi3)."""

import os
import re
import sys
from pathlib import Path

from setuptools import Extension, setup

here = Path(__file__).resolve().parent
root = here.parent

# The project's version, written once, in its CMakeLists.txt.
version = re.search(
    r"project\(brackenfold_tst VERSION ([0-9.]+)", (root / "CMakeLists.txt").read_text()
).group(1)


def relative(paths):
    return sorted(os.path.relpath(path, here) for path in paths)


gnu_flags = sys.platform != "win32"
extension = Extension(
    "brackenfold_tileset._native",
    sources=relative(here.glob("native/*.cpp")) + relative(root.glob("src/core/*.cpp")),
    include_dirs=["native", os.path.relpath(root / "src" / "core", here)],
    define_macros=[("Py_LIMITED_API", "0x03090000"), ("BRACKENFOLD_VERSION", f'"{version}"')],
    py_limited_api=True,
    language="c++",
    # (No debugging sections: a wheel is for running, and compiles faster.)
    extra_compile_args=["-std=c++17", "-fvisibility=hidden", "-fvisibility-inlines-hidden", "-g0"]
    if gnu_flags
    else ["/std:c++17"],
    extra_link_args=["-Wl,--version-script=native/exports.map"]
    if sys.platform.startswith("linux")
    else [],
    depends=relative(here.glob("native/*")) + relative(root.glob("src/core/*.h")),
)

setup(
    version=version,
    # The licence is given here, as each setuptools wants it: a string.
    license="MIT",
    packages=["brackenfold_tileset"],
    package_data={"brackenfold_tileset": ["py.typed"]},
    ext_modules=[extension],
    options={
        "bdist_wheel": {"py_limited_api": "cp39"},
        "build_ext": {"parallel": os.cpu_count() or 1},
    },
)

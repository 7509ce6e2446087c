"""Checks a wheel pip has installed: one wheel for every CPython from 3.9
(tagged cp39-abi3, its module named .abi3.so), self-contained (its module
needs no library beyond the C and C++ runtimes, Python's own symbols among
the stable ABI's names), exporting only its init function, and imported
from the virtual environment it was installed in.
    python wheel_check.py WHEEL SITE_PACKAGES"""

import re
import subprocess
import sys
from pathlib import Path

wheel, site = Path(sys.argv[1]), Path(sys.argv[2])
failures = []


def check(ok, what):
    print(("ok:     " if ok else "FAILED: ") + what)
    if not ok:
        failures.append(what)


check(re.search(r"-cp39-abi3-linux_[a-z0-9_]+\.whl$", wheel.name) is not None,
      f"{wheel.name} is tagged cp39-abi3")
modules = sorted((site / "brackenfold_tileset").glob("_native*.so"))
check([m.name for m in modules] == ["_native.abi3.so"], f"the module is _native.abi3.so: {modules}")
module = modules[0]

import brackenfold_tileset  # noqa: E402

check(Path(brackenfold_tileset.__file__).resolve().parent == module.parent.resolve(),
      f"brackenfold_tileset is imported from {module.parent}")

needed = subprocess.run(["objdump", "-p", str(module)], capture_output=True, text=True, check=True)
libraries = sorted(re.findall(r"NEEDED\s+(\S+)", needed.stdout))
runtime = re.compile(r"^lib(c|m|stdc\+\+|gcc_s)\.so\.\d+$")
check(all(runtime.match(name) for name in libraries),
      f"it needs only the C and C++ runtimes: {libraries}")

def symbols(*options):
    listed = subprocess.run(["nm", "-D", *options, str(module)], capture_output=True, text=True,
                            check=True)
    return sorted(line.split()[-1] for line in listed.stdout.splitlines() if line.strip())

check(symbols("--defined-only") == ["PyInit__native"],
      f"it exports PyInit__native alone: {symbols('--defined-only')}")
private = [name for name in symbols("--undefined-only")
           if name.startswith("_Py") and name not in ("_Py_Dealloc", "_Py_NoneStruct")
           and not name.endswith("_SizeT")]
check(private == [], f"it calls none of Python's private functions: {private}")

sys.exit(1 if failures else 0)

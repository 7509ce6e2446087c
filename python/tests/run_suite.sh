#!/usr/bin/env bash
# Runs the Python tests (unittest) with PYTHON on the fixtures in FIXTURES
# (python/tests/make_fixtures.sh writes them), against the package
# brackenfold_tileset that PYTHON imports from PACKAGE_FOLDER, a folder that
# holds it: the build's, a virtual environment's site-packages, or the
# system's dist-packages where it is installed. Scratch files go in WORK,
# which is emptied first; nothing is written beside the tests.
#   bash python/tests/run_suite.sh PYTHON FIXTURES PACKAGE_FOLDER WORK [unittest arguments...]
# With PACKAGE_FOLDER on Python's path only when it is not already there.
set -euo pipefail
cd "$(dirname "$0")/../.."
usage="usage: run_suite.sh PYTHON FIXTURES PACKAGE_FOLDER WORK [unittest arguments...]"
python=${1:?$usage} fixtures=$(realpath "${2:?$usage}") package=$(realpath "${3:?$usage}")
work=${4:?$usage}
shift 4
rm -rf "$work" && mkdir -p "$work"
work=$(realpath "$work")
export TST_PYTHON_FIXTURES=$fixtures TST_PYTHON_GOLDEN=$PWD/tests/golden
export TST_PYTHON_PACKAGE_DIR=$package PYTHONDONTWRITEBYTECODE=1 TMPDIR=$work
if ! "$python" -c 'import sys; sys.exit(sys.argv[1] not in sys.path)' "$package"; then
  export PYTHONPATH=$package
fi
"$python" -c 'import brackenfold_tileset as t, PIL, numpy, sys
print(f"Python {sys.version.split()[0]}, Pillow {PIL.__version__}, numpy {numpy.__version__}; "
      f"brackenfold_tileset {t.__version__} from {t.__file__}")'
"$python" -m unittest discover -s python/tests -t python/tests "$@"
rm -rf "$work"

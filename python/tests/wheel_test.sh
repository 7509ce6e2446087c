#!/usr/bin/env bash
# The wheel as a pip user gets it. In WORK (emptied first), from a copy of
# the package's sources and the core (so nothing is written in the
# checkout): builds the wheel with PYTHON as the package's README says,
# offline, with the build tools PYTHON has (`python3 -m build --wheel
# --no-isolation`); installs it with pip into a fresh virtual environment
# that sees PYTHON's own packages (Pillow, numpy); checks the wheel
# (python/tests/wheel_check.py), then runs the whole suite there on the
# fixtures in FIXTURES.
#   bash python/tests/wheel_test.sh PYTHON FIXTURES WORK
set -euo pipefail
cd "$(dirname "$0")/../.."
usage="usage: wheel_test.sh PYTHON FIXTURES WORK"
python=${1:?$usage} fixtures=${2:?$usage} work=${3:?$usage}
rm -rf "$work"
mkdir -p "$work/source/src" "$work/tmp"
work=$(realpath "$work")
# pip and ensurepip keep nothing in $HOME or the system's temporary folder.
export TMPDIR=$work/tmp PIP_NO_CACHE_DIR=1 PIP_DISABLE_PIP_VERSION_CHECK=1 PYTHONDONTWRITEBYTECODE=1

cp -r python "$work/source/"
cp -r src/core "$work/source/src/"
cp CMakeLists.txt "$work/source/"
rm -rf "$work/source/python/build" "$work/source/python/dist" "$work/source/python/"*.egg-info
(cd "$work/source/python" && "$python" -m build --wheel --no-isolation --outdir "$work/dist" \
  >"$work/build.log" 2>&1) || { cat "$work/build.log"; exit 1; }
wheel=$(echo "$work"/dist/*.whl)
echo "built $(basename "$wheel") in $SECONDS s"

"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --no-index --quiet "$wheel"
echo "installed in a fresh virtual environment at $SECONDS s"
site=$("$work/venv/bin/python" -c 'import sysconfig; print(sysconfig.get_paths()["platlib"])')
"$work/venv/bin/python" python/tests/wheel_check.py "$wheel" "$site"
bash python/tests/run_suite.sh "$work/venv/bin/python" "$fixtures" "$site" "$work/suite"
rm -rf "$work"

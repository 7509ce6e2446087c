#!/usr/bin/env bash
# GIMP 3 through its console in batch mode, as scripts reach it: loads and
# exports every fixture through the installed file plug-in
# (scripts/gimp_check.py says what is checked).
#   gimp_check.sh FIXTURES_DIR   (written by export_fixtures)
set -euo pipefail
fixtures=$(realpath "${1:?usage: gimp_check.sh FIXTURES_DIR}")
script=$(realpath "$(dirname "$0")/gimp_check.py")
result=$fixtures/gimp-result.txt
rm -f "$result"
TST_FIXTURES=$fixtures TST_GIMP_RESULT=$result gimp-console-3.0 -i -n -d -f \
  --batch-interpreter=python-fu-eval -b "exec(open('$script').read())" --quit
[ -f "$result" ] || { echo "gimp: the check wrote no verdict" >&2; exit 1; }
if [ "$(cat "$result")" != ok ]; then
  echo "gimp: $(cat "$result")" >&2
  exit 1
fi
echo "gimp: every fixture loaded by extension and by content, exported back, and the refusals"

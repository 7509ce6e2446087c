#!/usr/bin/env bash
# GIMP 3 through its console in batch mode, as scripts reach it: loads and
# exports every fixture through the installed file plug-in
# (scripts/gimp_check.py says what is checked).
#   gimp_check.sh FIXTURES_DIR [LOG]   (FIXTURES_DIR written by export_fixtures;
#   GIMP's own output goes to LOG, by default FIXTURES_DIR/gimp-console.log)
set -euo pipefail
fixtures=$(realpath "${1:?usage: gimp_check.sh FIXTURES_DIR}")
script=$(realpath "$(dirname "$0")/gimp_check.py")
result=$fixtures/gimp-result.txt
# GIMP's own output (a score of criticals and warnings of its own making,
# such as its fonts and its other plug-ins) goes to a log: the verdict is
# the check's, and the log is shown only when the check fails.
log=${2:-$fixtures/gimp-console.log}
rm -f "$result"
status=0
TST_FIXTURES=$fixtures TST_GIMP_RESULT=$result gimp-console-3.0 -i -n -d -f \
  --batch-interpreter=python-fu-eval -b "exec(open('$script').read())" --quit >"$log" 2>&1 ||
  status=$?
if [ ! -f "$result" ] || [ "$(cat "$result")" != ok ]; then
  cat "$log" >&2
  [ "$status" -eq 0 ] || echo "gimp: GIMP exited with $status" >&2
  echo "gimp: $(cat "$result" 2>/dev/null || echo "the check wrote no verdict")" >&2
  exit 1
fi
echo "gimp: GIMP's own messages ($(wc -l <"$log") lines) are in $log"
echo "gimp: every fixture loaded by extension and by content, exported back, and the refusals"

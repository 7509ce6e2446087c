#!/usr/bin/env bash
# The upstream entries in docs/upstream/ (file(1) magic, shared-mime-info,
# the PRONOM-style signatures) over the fixtures, the golden pairs, the
# conformance corpus and pictures Pillow makes, with `file`, GIO and Debian's
# python3-pil.
#   upstream_test.sh WORK_FOLDER EXPORT_FIXTURES GENERATED_MIME_XML
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:?usage: upstream_test.sh WORK_FOLDER EXPORT_FIXTURES GENERATED_MIME_XML}
export_fixtures=${2:?} generated_xml=${3:?}
mkdir -p "$work"
work=$(cd "$work" && pwd)
rm -rf "$work/fixtures" && mkdir -p "$work/fixtures"
"$export_fixtures" "$work/fixtures"
/usr/bin/python3 "$here/upstream_test.py" "$work" "$work/fixtures" "$generated_xml"

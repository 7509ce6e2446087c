#!/usr/bin/env bash
# The library's ABI against the baseline kept in the repository. abidw
# describes the built library's exported calls and the types they take,
# from its debug information, limited to the public header; abidiff compares
# that with the baseline. Any change but calls added (a call gone or
# changed, a struct's size or layout moved) breaks the ABI and fails, unless
# the SONAME changed with it; additions pass, and are shown.
#   check_abi.sh LIBRARY BASELINE HEADERS_DIR WORK_DIR [--record]
#   (--record: the built library's ABI becomes the baseline)
set -euo pipefail
library=$1 baseline=$2 headers=$3 work=$4
mkdir -p "$work"
built=$work/built.abi
abidw --exported-interfaces-only --headers-dir "$headers" --drop-private-types \
  --no-corpus-path --no-comp-dir-path --no-show-locs --no-elf-needed --no-parameter-names \
  --type-id-style hash --out-file "$built" "$library"
if [ "${5:-}" = --record ]; then
  cp "$built" "$baseline"
  echo "recorded the ABI of $library in $baseline"
  exit 0
fi

soname() { sed -n "s/^<abi-corpus .*soname='\([^']*\)'.*/\1/p" "$1"; }
status=0
report=$(abidiff "$baseline" "$built" 2>&1) || status=$?
# abidiff's status is a set of bits: 1 an error, 2 a usage error, 4 a
# change, 8 a change known to break (a call removed). A change to a type
# the calls take (a struct's size, a member's place) sets 4 alone, so any
# change is a break here but calls and variables added.
if ((status & 3)); then
  echo "abidiff could not compare (status $status):" >&2
  echo "$report" >&2
  exit 1
fi
if [ "$status" -eq 0 ]; then
  echo "The ABI of $(soname "$built") is the baseline's: abidiff reports no change."
  exit 0
fi
if [ "$(soname "$built")" != "$(soname "$baseline")" ]; then
  echo "The SONAME is now $(soname "$built"), the baseline's $(soname "$baseline"): the ABI may"
  echo "change; record the new baseline (cmake --build BUILD --target library_abi_baseline)."
  echo "$report"
  exit 0
fi
if abidiff --no-added-syms "$baseline" "$built" >/dev/null 2>&1; then
  echo "The ABI of $(soname "$built") grew past the baseline's, compatibly:"
  echo "$report"
  echo "Record the baseline when the release ships (the library_abi_baseline target)."
  exit 0
fi
echo "The ABI of $(soname "$built") breaks the baseline's, with the same SONAME:" >&2
echo "$report" >&2
echo "Keep the ABI, or raise the SONAME's version in src/library/CMakeLists.txt." >&2
exit 1

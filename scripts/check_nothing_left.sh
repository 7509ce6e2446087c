#!/usr/bin/env bash
# Whether a run left anything in folders where nothing of it belongs (the
# test command watches /tmp and the machine's home folder; everything it
# makes goes under build/):
#   check_nothing_left.sh list EXCLUDED FOLDER=DEPTH... >LIST
#     every entry of each FOLDER down to DEPTH levels, EXCLUDED (the
#     checkout) and what lies in it aside;
#   check_nothing_left.sh check LIST EXCLUDED FOLDER=DEPTH...
#     fails, naming them with their times, if entries are there now that
#     LIST does not hold.
# Other programs may share the machine: what a running process holds (an
# open file, its working folder, a socket it listens on) is theirs, in use
# and not left behind, unless that process carries this run's TST_RUN_ID.
# Their passing files (a compiler's temporaries) get TST_LEFT_GRACE seconds
# (5) to go.
set -euo pipefail
command=${1:?usage: check_nothing_left.sh list|check ...}
shift
if [ "$command" = check ]; then
  before=$1
  shift
fi
excluded=$1
shift

entries() {
  local watched folder depth
  for watched in "$@"; do
    folder=${watched%=*} depth=${watched##*=}
    case $folder in "" | /) continue ;; esac  # no home folder, or the whole disk
    find "$folder" -mindepth 1 -maxdepth "$depth" -path "$excluded" -prune -o -print 2>/dev/null || true
  done | LC_ALL=C sort -u
}

if [ "$command" = list ]; then
  entries "$@"
  exit 0
fi

new_entries() {
  entries "$@" | LC_ALL=C comm -13 "$before" -
}

# The paths that running processes other than this run's hold.
held_by_others() {
  local ours=""
  if [ -n "${TST_RUN_ID:-}" ]; then
    ours=$(grep -lzxF "TST_RUN_ID=$TST_RUN_ID" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true)
  fi
  {
    awk 'NR > 1 && NF >= 8 {print "socket\tsocket:[" $7 "]\t" $8}' /proc/net/unix
    for process in $ours; do printf 'ours\t%s\n' "$process"; done
    find /proc/[0-9]*/fd /proc/[0-9]*/cwd -maxdepth 1 -printf 'held\t%p\t%l\n' 2>/dev/null || true
  } | awk -F '\t' '
    $1 == "socket" { socket[$2] = $3; next }
    $1 == "ours" { ours[$2] = 1; next }
    $3 != "" { split($2, path, "/"); if (path[3] in ours) next; print ($3 in socket) ? socket[$3] : $3 }' |
    LC_ALL=C sort -u
}

mapfile -t new < <(new_entries "$@")
if [ ${#new[@]} -gt 0 ]; then
  sleep "${TST_LEFT_GRACE:-5}"
  mapfile -t new < <(new_entries "$@")
fi
[ ${#new[@]} -gt 0 ] || exit 0
held=$(held_by_others)
left=()
for path in "${new[@]}"; do
  # Held itself, or anything inside it.
  if awk -v path="$path" '$0 == path || index($0, path "/") == 1 {found = 1; exit} END {exit !found}' \
    <<<"$held"; then
    continue
  fi
  left+=("$(date -r "$path" +%T 2>/dev/null || true)  $path")
done
[ ${#left[@]} -gt 0 ] || exit 0
echo "Left where nothing of the run belongs (everything goes under build/); on a machine" \
  "shared with other runs, compare the times with this run's:" >&2
printf '  %s\n' "${left[@]}" >&2
exit 1

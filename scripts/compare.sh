#!/usr/bin/env bash
# Compares tst2png with ImageMagick's convert and netpbm's pamtopng, each fed
# the same picture (the plug-in's lines, as PAM for the other two): output
# size and wall time on the bundled sample, generated tile art with few
# colours and with thousands, and the largest random tileset; then a batch of
# a thousand small tilesets with -j 1 and -j 2. Prints Markdown tables.
# Every PNG is checked to hold exactly the plug-in's pixels.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages cmake make g++ pkg-config libpng-dev nlohmann-json3-dev zlib1g-dev libbenchmark-dev \
  libstb-dev imagemagick netpbm

source scripts/bench_build.sh
build_bench tst2png make_sample tileset_to_pam png_matches_pam
bin=$PWD/$bench_build/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The best wall time of N runs of a command, in milliseconds.
best_ms() {  # N COMMAND...
  local runs=$1 best=
  shift
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || return 1
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000000))
    [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
  done
  echo "$best"
}

# Checks that a PNG holds exactly the pixels of a PAM.
same_pixels() {  # PNG PAM
  "$bin/png_matches_pam" "$1" "$2"
}

"$bin/make_sample" "$work/sample.tst"
"$bin/make_sample" --tiles 300 "$work/few-colours.tst"
"$bin/make_sample" --tiles 300 --many-colours "$work/many-colours.tst"
{
  printf '\x14\x00\xff\x7f\x01\x00'
  head -c $((32767 * 3 * 32 * 32)) /dev/urandom
} >"$work/largest-random.tst"

echo "Machine: $(nproc) × $(lscpu | sed -n 's/^Model name: *//p'), $(uname -sr)"
echo
echo "| input | pixels | colours | tst2png | convert | pamtopng |"
echo "|---|---|---|---|---|---|"
total_tst2png=0 total_convert=0
for name in sample few-colours many-colours largest-random; do
  tst=$work/$name.tst pam=$work/$name.pam
  "$bin/tileset_to_pam" "$bin/brackenfold_tst.so" "$tst" "$pam"
  runs=5
  [ "$name" = largest-random ] && runs=1
  size=$(sed -n '2,3s/^[A-Z]* //p' "$pam" | paste -sd x)
  colours=$(convert "$pam" -format %k info: 2>/dev/null || echo "not counted")

  t_tst2png=$(best_ms $runs "$bin/tst2png" -j 1 -o "$work/$name.tst2png.png" "$tst")
  cell_tst2png="$(stat -c %s "$work/$name.tst2png.png") B, $t_tst2png ms"

  if t_convert=$(best_ms $runs convert "$pam" "$work/$name.convert.png"); then
    cell_convert="$(stat -c %s "$work/$name.convert.png") B, $t_convert ms"
    total_tst2png=$((total_tst2png + t_tst2png))
    total_convert=$((total_convert + t_convert))
  else
    cell_convert="refused (Debian's ImageMagick policy: height over 16K pixels)"
  fi

  t_pamtopng=$(best_ms $runs sh -c "pamtopng '$pam' > '$work/$name.pamtopng.png'")
  cell_pamtopng="$(stat -c %s "$work/$name.pamtopng.png") B, $t_pamtopng ms"
  for tool in tst2png convert pamtopng; do
    [ ! -e "$work/$name.$tool.png" ] || same_pixels "$work/$name.$tool.png" "$pam" ||
      { echo "$tool changed the pixels of $name" >&2; exit 1; }
  done
  echo "| $name | $size | $colours | $cell_tst2png | $cell_convert | $cell_pamtopng |"
done
echo
echo "Total time where convert runs: tst2png $total_tst2png ms, convert $total_convert ms" \
  "($(awk "BEGIN {printf \"%.2f\", $total_convert / $total_tst2png}") times faster)"

# A batch: a thousand small tilesets of 9 to 40 tiles.
mkdir -p "$work/batch"
for i in $(seq 1000); do
  "$bin/make_sample" --tiles $((9 + i % 32)) $([ $((i % 2)) = 0 ] && echo --many-colours) \
    "$work/batch/set$i.tst"
done
# Taken in turns, so that a slow spell of a shared machine hits both.
t1= t2=
for _ in 1 2 3 4 5; do
  t=$(best_ms 1 "$bin/tst2png" -j 1 --quiet "$work"/batch/*.tst)
  [ -z "$t1" ] || [ "$t" -lt "$t1" ] && t1=$t
  t=$(best_ms 1 "$bin/tst2png" -j 2 --quiet "$work"/batch/*.tst)
  [ -z "$t2" ] || [ "$t" -lt "$t2" ] && t2=$t
done
echo
echo "| batch of 1000 small tilesets | -j 1 | -j 2 | speed-up |"
echo "|---|---|---|---|"
echo "| tst2png | $t1 ms | $t2 ms | $(awk "BEGIN {printf \"%.2f\", $t1 / $t2}") |"

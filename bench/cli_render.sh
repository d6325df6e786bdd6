#!/usr/bin/env bash
# The command line's full-size render end to end: a 24 MP photo to a PNG, its wall time and its
# peak resident memory (targets: 0.5 s on 4 cores, 270 MB).
#   bench/cli_render.sh BUILD_DIR [THREADS] [CORES]
# THREADS goes to VEXELON_THREADS (default 4); CORES is the taskset list (default 8-11).
set -euo pipefail
build=$1
threads=${2:-4}
cores=${3:-8-11}
vexelon="$build/src/vexelon"
# From the wallpapers package the tests and benchmarks read (see tests/support/TestData.h).
source_photo=/usr/share/backgrounds/Dragonfly_by_Bolly.jpg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert "$source_photo" -resize '6000x4000!' -quality 92 "$work/photo24.jpg"
for style in 1 13 23; do
  for run in 1 2 3 4 5; do
    VEXELON_THREADS=$threads taskset -c "$cores" /usr/bin/time -f "%e %M" -o "$work/time" \
      "$vexelon" render "$work/photo24.jpg" --generator canny --style "$style" \
      -o "$work/out.png" >/dev/null
    read -r seconds kilobytes <"$work/time"
    echo "style $style run $run: ${seconds} s, $((kilobytes / 1024)) MB"
  done
done

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Measures quabel against the C reference, side by side in one run: the
# instructions of the whole process (callgrind, deterministic; dynamically
# linked and static, as released), wall time
# (hyperfine, medians of 300 runs, interleaved) and peak resident memory (/usr/bin/time,
# median of 50 runs). Prints each figure, the ratio quabel/reference and
# whether it is within its target. Usage: bash bench/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/packages.sh
install_group "the benchmark's tools" <<'TOOLS'
valgrind valgrind
hyperfine hyperfine
/usr/bin/time time
TOOLS

# The dynamic pair, and the static pair of the release's static executable.
for linking in dynamic static; do
  cmake -S . -B "build-bench-$linking" -DCMAKE_BUILD_TYPE=Release -DQUABEL_TESTS=OFF -DQUABEL_BENCH=ON \
    -DQUABEL_STATIC_PIE="$([ "$linking" = static ] && echo ON || echo OFF)" >/dev/null
  cmake --build "build-bench-$linking" -j "$(nproc)" --target quabel quabel_reference >/dev/null
  cmp -s <("build-bench-$linking/quabel") <("build-bench-$linking/quabel_reference") ||
    { echo "the two $linking programs differ in output" >&2; exit 1; }
done
quabel=build-bench-dynamic/quabel
reference=build-bench-dynamic/quabel_reference

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# Wall time: 6 rounds of 50 runs of each program, the order swapped every
# round so that drift of the machine falls on both alike; then the median of
# all 300 runs of each, in microseconds, quabel's first.
wall_medians() {
  local dir
  dir=$(mktemp -d)
  for round in 1 2 3 4 5 6; do
    if [ $((round % 2)) -eq 1 ]; then set -- "$quabel" "$reference"; else set -- "$reference" "$quabel"; fi
    hyperfine -N --runs 50 --warmup 10 --style none --export-json "$dir/$round.json" "$@" >/dev/null 2>&1
  done
  for program in "$quabel" "$reference"; do
    # The "times" of this program's entry in each round's results.
    awk -v want="\"$program\"" '
      /"command":/ { mine = ($2 == want "," || $2 == want) }
      /"times": \[/ { inside = mine; next }
      inside && /\]/ { inside = 0 }
      inside { gsub(",", ""); print $1 * 1e6 }' "$dir"/*.json |
      sort -g | awk '{ v[NR] = $1 } END { printf "%.1f\n", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'
  done
  rm -rf "$dir"
}

peak_kib() {
  for _ in $(seq 50); do
    /usr/bin/time -f '%M' "$1" 2>&1 >/dev/null
  done | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

row() {  # name, quabel, reference, unit, target ratio
  awk -v n="$1" -v q="$2" -v r="$3" -v u="$4" -v t="$5" 'BEGIN {
    ratio = q / r
    printf "%-22s %14s %14s %-4s %6.3f  (target <= %.2f: %s)\n", n, q, r, u, ratio, t, ratio <= t ? "met" : "MISSED"
  }'
}

q_ins=$(instructions "$quabel")
r_ins=$(instructions "$reference")
q_static=$(instructions build-bench-static/quabel)
r_static=$(instructions build-bench-static/quabel_reference)
mapfile -t medians < <(wall_medians)
q_wall=${medians[0]}
r_wall=${medians[1]}
q_rss=$(peak_kib "$quabel")
r_rss=$(peak_kib "$reference")

printf "%-22s %14s %14s %-4s %6s\n" "" quabel reference "" ratio
row "instructions" "$q_ins" "$r_ins" "" 1.02
row "instructions, static" "$q_static" "$r_static" "" 1.03
row "wall time, median" "$q_wall" "$r_wall" "us" 1.10
row "peak resident memory" "$q_rss" "$r_rss" "KiB" 1.10

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Measures quabel against the C reference, side by side in one run: the
# instructions of the whole process (callgrind, deterministic), for the
# dynamically linked pair, the static glibc pair and the static musl pair
# (the release's Linux executable); wall time (hyperfine, medians of 300
# runs, interleaved) of the dynamic pair, and of the musl pair beside the
# physical floor (bench/floor.c: no C library, the same writes,
# exit); and peak resident memory (/usr/bin/time, median of 50 runs). Prints
# each figure, the ratio and whether it is within its target.
# Usage: bash bench/run.sh
set -euo pipefail
# The tools' words and numbers are read as they print them in the C locale,
# whatever the caller's language.
cd "$(dirname "$0")/.."
source scripts/c_locale.sh
c_locale

source scripts/packages.sh
install_group "the memory checker"
install_group "the benchmark's tools"

# The dynamic pair, the static pair with glibc, and the static pair with
# musl, as the release's Linux archive has quabel.
for linking in dynamic static musl; do
  options=(-DQUABEL_STATIC_PIE="$([ "$linking" = static ] && echo ON || echo OFF)")
  [ "$linking" != musl ] || options=(-DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-musl.cmake)
  cmake -S . -B "build-bench-$linking" -DCMAKE_BUILD_TYPE=Release -DQUABEL_TESTS=OFF -DQUABEL_BENCH=ON \
    "${options[@]}" >/dev/null
  cmake --build "build-bench-$linking" -j "$(nproc)" --target quabel quabel_reference >/dev/null
  cmp -s <("build-bench-$linking/quabel") <("build-bench-$linking/quabel_reference") ||
    { echo "the two $linking programs differ in output" >&2; exit 1; }
done
floor=build-bench-musl/floor
cc -O2 -static -nostdlib -fno-stack-protector -fno-pie -no-pie -Wall -Wextra -Werror -o "$floor" bench/floor.c
cmp -s <("$floor") tests/demo/expected_output.txt || { echo "the floor's output differs" >&2; exit 1; }
quabel=build-bench-dynamic/quabel
reference=build-bench-dynamic/quabel_reference
musl_quabel=build-bench-musl/quabel
musl_reference=build-bench-musl/quabel_reference

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

# Wall time: 6 rounds of 50 runs of each program given, their order turned
# every round so that drift of the machine falls on all alike; then the
# median of all 300 runs of each, in microseconds, in the order given.
wall_medians() {
  local dir programs=("$@") round
  dir=$(mktemp -d)
  for round in 1 2 3 4 5 6; do
    local shift=$((round % ${#programs[@]}))
    hyperfine -N --runs 50 --warmup 10 --style none --export-json "$dir/$round.json" \
      "${programs[@]:shift}" "${programs[@]:0:shift}" >/dev/null 2>&1
  done
  for program in "${programs[@]}"; do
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

row() {  # name, measured, measured against, unit, target ratio (or - for none)
  awk -v n="$1" -v q="$2" -v r="$3" -v u="$4" -v t="$5" 'BEGIN {
    ratio = q / r
    verdict = t == "-" ? "" : sprintf("  (target <= %.2f: %s)", t, ratio <= t ? "met" : "MISSED")
    printf "%-34s %12s %12s %-4s %7.3f%s\n", n, q, r, u, ratio, verdict
  }'
}

q_ins=$(instructions "$quabel")
r_ins=$(instructions "$reference")
q_static=$(instructions build-bench-static/quabel)
r_static=$(instructions build-bench-static/quabel_reference)
q_musl=$(instructions "$musl_quabel")
r_musl=$(instructions "$musl_reference")
f_ins=$(instructions "$floor")
mapfile -t medians < <(wall_medians "$quabel" "$reference")
mapfile -t musl_medians < <(wall_medians "$musl_quabel" "$musl_reference" "$floor")
q_rss=$(peak_kib "$quabel")
r_rss=$(peak_kib "$reference")

printf "%-34s %12s %12s %-4s %7s\n" "" measured against "" ratio
row "instructions, quabel/reference" "$q_ins" "$r_ins" "" 1.02
row "  static, glibc" "$q_static" "$r_static" "" 1.03
row "  static, musl" "$q_musl" "$r_musl" "" 1.05
row "  musl quabel/floor" "$q_musl" "$f_ins" "" -
row "  musl reference/floor" "$r_musl" "$f_ins" "" -
row "wall time, quabel/reference" "${medians[0]}" "${medians[1]}" "us" 1.10
row "  musl quabel/floor" "${musl_medians[0]}" "${musl_medians[2]}" "us" 1.40
row "  musl reference/floor" "${musl_medians[1]}" "${musl_medians[2]}" "us" -
row "peak resident memory" "$q_rss" "$r_rss" "KiB" 1.10

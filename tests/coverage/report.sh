#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The coverage report of the coverage preset, once its tests have run: merges
# the profile that each process wrote, prints for each file of src/ its
# lines, branches and MC/DC conditions, writes an HTML report into the build
# folder, and fails, naming each file and line, where any of the three is
# short of 100 %. A process that ends without writing its profile whole (a
# kill, a file-size limit) leaves one that cannot be read: it is dropped, and
# counted.
# Usage: bash tests/coverage/report.sh build-coverage
set -euo pipefail
# The tools' words and numbers are read as they print them in the C locale,
# whatever the caller's language.
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale
cd "$(dirname "$0")/../.."
build=$1
# The profile's tools of the build's compiler, as its configure found them.
{ read -r profdata && read -r cov; } < "$build/coverage-tools.txt"

# Every file of src/ is measured but those that cannot run here.
excluded="src/frame/fault_handler_windows.cpp: Windows alone; the mingw preset builds it and runs it under Wine"
sources=()
while IFS= read -r file; do
  [[ "$excluded" == *"$file:"* ]] || sources+=("$PWD/$file")
done < <(git ls-files 'src/*.cpp' 'src/*.h')

profiles=("$build"/profiles/*.profraw)
[ -e "${profiles[0]}" ] || { echo "coverage: no profile in $build/profiles"; exit 1; }
"$profdata" merge --sparse --failure-mode=warn -o "$build/coverage.profdata" "${profiles[@]}" 2>"$build/merge.log"
dropped=$(grep -c 'warning: .*\.profraw' "$build/merge.log" || true)
echo "coverage: $((${#profiles[@]} - dropped)) profiles merged; $dropped dropped, left unreadable by a process" \
  "that ended unfinished"

objects=()
first=""
while IFS= read -r program; do
  if [ -z "$first" ]; then first=$program; else objects+=(-object "$program"); fi
done < "$build/coverage-programs.txt"
common=(--instr-profile="$build/coverage.profdata" "$first" "${objects[@]}")

echo "coverage: left out: $excluded"
"$cov" report "${common[@]}" --show-mcdc-summary --show-region-summary=false --show-instantiation-summary=false \
  --show-functions=false "${sources[@]}" | sed "s|$PWD/||" | tee "$build/coverage.txt"
"$cov" show "${common[@]}" --format=html --output-dir="$build/coverage-html" --show-branches=count --show-mcdc \
  --show-line-counts-or-regions "${sources[@]}"
echo "coverage: HTML report in $build/coverage-html/index.html"

# What is not reached: lines run no time, branches never taken one way, and
# conditions not shown to change their decision alone.
gaps=$("$cov" show "${common[@]}" --show-branches=count --show-mcdc --show-line-counts "${sources[@]}" |
  awk -v top="$PWD/" '
    /^\/.*:$/ { file = substr($0, 1, length($0) - 1); sub(top, "", file); next }
    /^ *[0-9]+\| *0\|/ { split($0, f, "|"); gsub(/ /, "", f[1]); print file ":" f[1] ": line never run"; next }
    /Branch \([0-9]+:[0-9]+\): \[True: 0,|Branch \([0-9]+:[0-9]+\): \[True: [0-9]+, False: 0\]/ {
      match($0, /\(([0-9]+):/)
      at = substr($0, RSTART + 1, RLENGTH - 2)
      print file ":" at ": a branch never taken one way"
      next
    }
    /Condition C[0-9]+ --> \(([0-9]+):[0-9]+\)/ {
      match($0, /\(([0-9]+):/)
      condition = substr($0, RSTART + 1, RLENGTH - 2)
      next
    }
    /C[0-9]+-Pair: not covered/ { print file ":" condition ": a condition not shown to decide alone" }')
# The totals of lines, branches and conditions, as llvm-cov exports them
# (JSON), whatever the listing above could read: they decide.
"$cov" export -format=text -summary-only "${common[@]}" "${sources[@]}" >"$build/coverage.json"
totals=$(cmake -DEXPORT="$build/coverage.json" -P tests/coverage/totals.cmake)
short=$(awk '$3 != $2 { print "coverage: " $1 ", " $3 " of " $2 " covered" }' <<< "$totals")
if [ -n "$gaps" ] || [ -n "$short" ]; then
  [ -z "$gaps" ] || echo "$gaps"
  [ -z "$short" ] || echo "$short"
  echo "coverage: short of 100 %"
  exit 1
fi
echo "coverage: every line, branch and MC/DC condition of src/ reached"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Mutation run: puts each fault of mutants.txt into a copy of the tree, one at
# a time, builds the preset the entry names and runs its tests. A mutant is
# killed when a test fails, survives when every test passes, and did not
# compile when the build fails. Equivalent mutants (they change nothing that
# anyone can observe) are listed with their reason and not run; entries whose
# text is no longer in the code are stale. Prints a line a mutant, then the
# score, and exits 1 when a mutant survived or an entry is stale.
# With --stale, it builds nothing and only lists the stale entries, in the
# tree as it is: the quick test's check that the table follows the code.
# Usage: bash tests/mutation/run.sh [--stale] [regex]   (only entries whose
#        file, text or note match the extended regular expression)
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/table.sh
mutants=tests/mutation/mutants.txt
stale_only=""
if [ "${1:-}" = --stale ]; then
  stale_only=1
  shift
fi
filter=${1:-}
jobs=$(nproc 2>/dev/null || echo 2)

if [ -n "$stale_only" ]; then
  source=$PWD
else
  # Two copies of the files git knows, as they are in the working tree: one
  # to build with faults, one untouched, from which each fault is undone.
  # The working tree itself may change while the run goes on.
  work=$(mktemp -d /tmp/quabel-mutation-XXXXXX)
  trap 'rm -rf "$work"' EXIT
  mkdir "$work/tree" "$work/pristine"
  git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$work/pristine"
  cp -a "$work/pristine/." "$work/tree"
  source=$work/pristine
  cd "$work/tree"
fi

# Occurrences of the text in a file of the untouched source.
occurrences() {
  T=$2 perl -0777 -ne 'BEGIN { $t = $ENV{T} } $n = () = /\Q$t\E/g; print $n' "$source/$1"
}

# Builds a preset once without any fault; its tests must pass.
declare -A ready=()
prepare() {
  [ -n "${ready[$1]:-}" ] && return
  echo "== preset $1: building and testing the tree without faults"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs" >/dev/null
  ctest --preset "$1" -j "$jobs" >/dev/null || { echo "the tests of preset $1 fail without any fault"; exit 1; }
  ready[$1]=1
}

killed=0 survived=0 uncompiled=0 equivalent=0 stale=0 current=0
survivors=()
start=$(date +%s)
number=0
rows=$(table "$source/$mutants" run file text replacement breaks)
while IFS=$'\t' read -r kind file text replacement note; do
  [ -n "$kind" ] || continue
  number=$((number + 1))
  if [ -n "$filter" ] && ! [[ "$file $text $note" =~ $filter ]]; then
    continue
  fi
  [ "$replacement" != - ] || replacement=""
  text=${text//\{NL\}/$'\n'}
  replacement=${replacement//\{NL\}/$'\n'}
  label="#$number $file: $note"
  found=0
  [ ! -f "$source/$file" ] || found=$(occurrences "$file" "$text")
  if [ "$found" != 1 ]; then
    echo "stale          $label (the text stands $found times in $file, not once)"
    stale=$((stale + 1))
    continue
  fi
  if [ -n "$stale_only" ]; then
    current=$((current + 1))
    continue
  fi
  if [ "$kind" = equivalent ]; then
    echo "equivalent     $label"
    equivalent=$((equivalent + 1))
    continue
  fi
  prepare "$kind"
  cp "$source/$file" "$file"
  T=$text R=$replacement perl -0777 -pi -e 'BEGIN { $t = $ENV{T}; $r = $ENV{R} } s/\Q$t\E/$r/' "$file"
  if ! cmake --build --preset "$kind" -j "$jobs" >/dev/null 2>&1; then
    outcome="did not compile"
    uncompiled=$((uncompiled + 1))
  elif ctest --preset "$kind" -j "$jobs" --timeout 60 --stop-on-failure >/dev/null 2>&1; then
    outcome="SURVIVED"
    survived=$((survived + 1))
    survivors+=("$label")
  else
    outcome="killed"
    killed=$((killed + 1))
  fi
  printf '%-14s %s%s\n' "$outcome" "$label" "$([ "$kind" = default ] || echo " [$kind]")"
  cp "$source/$file" "$file"
done <<< "$rows"

if [ -n "$stale_only" ]; then
  echo "mutants: $current current, $stale stale"
  # A table that names nothing here checks nothing.
  [ "$stale" -eq 0 ] && [ "$current" -gt 0 ]
  exit
fi
tested=$((killed + survived))
echo
echo "mutants: $killed killed, $survived survived, $uncompiled did not compile, $equivalent equivalent (not run)," \
  "$stale stale"
if [ "$tested" -gt 0 ]; then
  awk -v k="$killed" -v t="$tested" \
    'BEGIN { printf "score: %d of %d behaviour-changing mutants killed (%.1f%%)\n", k, t, 100 * k / t }'
fi
echo "time: $(( $(date +%s) - start )) s"
for s in "${survivors[@]}"; do echo "survived: $s"; done
[ "$survived" -eq 0 ] && [ "$stale" -eq 0 ]

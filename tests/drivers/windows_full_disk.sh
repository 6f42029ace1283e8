#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The Windows program under Wine on a nearly full disk: a one-page tmpfs in a
# private mount namespace, filled but for n bytes, to whose filling file
# standard output is appended. The file must end with exactly the first n
# bytes of the output, carriage returns included, and one report must come
# out, with status 1. The C run-time's text mode tells nothing of a write
# that the disk took in part: the program counts it as not taken at all. So
# a write that began a line is reported as refused, DEVICE_ERROR at the
# whole-write check, and a write that began mid-line leaves the line
# unfinished, which the shut-down cannot end: PROGRAM_ERROR at the line-end
# check. Skips where the machine allows no private mount.
# Usage: windows_full_disk.sh wine quabel.exe expected_output.txt expected_writes.txt
set -euo pipefail
source "$(dirname "$0")/../support/report_form.sh"
wine=$1
program=$2
expected=$3
writes=$4

if ! unshare --mount --propagation private true 2>/dev/null; then
  echo "skipped: no private mount namespace here"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/$/\r/' "$expected" > "$work/expected"

# The output's writes, as the build cut them from the six lines (a line of
# "function offset length", in characters of the lines as they stand),
# each given here as its first byte's place and its length in the platform's
# text mode, carriage returns included, and whether it begins mid-line.
export LC_ALL=C
text=$(cat "$expected"; echo .)
text=${text%.}
text_mode_writes() {
  local at length before within where
  while read -r _ at length; do
    before=${text:0:at}
    before=${before//[^$'\n']/}
    within=${text:at:length}
    within=${within//[^$'\n']/}
    where=mid
    if [ "$at" -eq 0 ] || [ "${text:at-1:1}" = $'\n' ]; then
      where=start
    fi
    echo "$((at + ${#before})) $((length + ${#within})) $where"
  done < "$writes"
}
# n, then the report the cut gives: two cuts in each write, at its first
# byte and at its last, so that the write is taken in part or not at all.
# A write that began a line is reported as refused; one that began mid-line
# leaves the line unfinished, reported by the line-end check.
cuts=$(text_mode_writes | while read -r at length where; do
  name=QUABEL.TEXT_FILES.DEVICE_ERROR
  [ "$where" = start ] || name=PROGRAM_ERROR
  echo "$at $name"
  echo "$((at + length - 1)) $name"
done)

# shellcheck disable=SC2016
unshare --mount --propagation private bash -euo pipefail -c '
  work=$1 wine=$2 program=$3 cuts=$4
  mkdir "$work/disk"
  mount -t tmpfs -o size=4096 quabel-disk "$work/disk" || { echo "skipped: no tmpfs can be mounted"; exit 77; }
  while read -r n _; do
    head -c $((4096 - n)) /dev/zero | tr "\0" "#" > "$work/disk/out"
    status=0
    "$wine" "$program" >> "$work/disk/out" 2> "$work/err.$n" || status=$?
    echo "$status $(stat -c %s "$work/disk/out")" > "$work/ended.$n"
    tail -c "$n" "$work/disk/out" > "$work/out.$n"
  done <<< "$cuts"
' _ "$work" "$wine" "$program" "$cuts" || exit $?

# What each cut must give; each kind's location is learnt from its first
# cut, and every other cut of the kind must give the same.
declare -A location=()
faults=0
while read -r n name; do
  read -r status size < "$work/ended.$n"
  tr -d '\r' < "$work/err.$n" > "$work/report.$n"
  problem=""
  [ "$status" = 1 ] || problem+=" status $status;"
  [ "$size" = 4096 ] || problem+=" a file of $size bytes;"
  head -c "$n" "$work/expected" | cmp -s - "$work/out.$n" || problem+=" the file does not end with the first $n bytes;"
  if at=$(report_location "$name" "$work/report.$n"); then
    [ -n "${location[$name]:-}" ] || location[$name]=$at
    [ "${location[$name]}" = "$at" ] || problem+=" $name at $at, not ${location[$name]};"
  else
    problem+=" the report is [$(cat "$work/report.$n")];"
  fi
  if [ -n "$problem" ]; then
    echo "cut at $n:$problem"
    faults=$((faults + 1))
  fi
done <<< "$cuts"
[ "$faults" -eq 0 ] || exit 1
echo "every cut: exactly n bytes, one report, status 1"

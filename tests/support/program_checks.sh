# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash disable=SC2154 # program, program_expected and program_work are the caller's, below

# The checks of a built or installed program that the release check, the
# documents' check and the Debian package's own test make alike: a normal
# run, a full device, and a cut of the output by a file-size limit at a
# place named after the expected output. Sourced, after report_form.sh.
# The caller sets program_expected (the expected output's file) and
# program_work (a folder for the checks' files), and may define
# program_run, which runs the program with its arguments: it is given
# --file-size-limit BYTES first where the output is to be cut. By default
# it runs "${program[@]}", under prlimit for a limit.
# Each check says what it found and returns 1 where the program is wrong.

program_run() {
  if [ "${1:-}" = --file-size-limit ]; then
    prlimit --fsize="$2" "${program[@]}"
  else
    "${program[@]}"
  fi
}

# The places in the expected output: the end of line K, and halfway
# through line K.
program_end_of_line() {
  head -n "$1" "$program_expected" | wc -c
}
program_halfway_through_line() {
  echo $(( $(program_end_of_line $(($1 - 1))) + $(sed -n "$1p" "$program_expected" | wc -c) / 2 ))
}

# The six lines, status 0, nothing on standard error.
program_check_normal() {
  local status=0
  program_run >"$program_work/normal.out" 2>"$program_work/normal.err" || status=$?
  [ "$status" -eq 0 ] || { echo "a normal run: status $status"; return 1; }
  cmp -s "$program_work/normal.out" "$program_expected" || { echo "a normal run: not the expected output"; return 1; }
  [ ! -s "$program_work/normal.err" ] ||
    { echo "a normal run: standard error [$(cat "$program_work/normal.err")]"; return 1; }
}

# A full device: status 1 and the whole-write check's report; prints the
# check's location.
program_check_full() {
  local status=0
  program_run >/dev/full 2>"$program_work/full.err" || status=$?
  [ "$status" -eq 1 ] && report_location QUABEL.TEXT_FILES.DEVICE_ERROR "$program_work/full.err" ||
    { echo "a full device: status $status, report [$(cat "$program_work/full.err")]"; return 1; }
}

# A cut at BYTES: exactly the bytes allowed, status 1, and the report: at a
# line's end nothing is unfinished and the refused write is reported;
# inside a line, the shut-down cannot end it and the line-end check
# reports. Prints the check's location. Standard error goes through a pipe,
# to which no file-size limit applies.
program_check_cut() {
  local n=$1 name=PROGRAM_ERROR status
  [ -n "$(head -c "$n" "$program_expected" | tail -c 1 | tr -d '\n')" ] || name=QUABEL.TEXT_FILES.DEVICE_ERROR
  program_run --file-size-limit "$n" 2>&1 >"$program_work/cut.out" | cat >"$program_work/cut.err" && status=0 ||
    status=${PIPESTATUS[0]}
  head -c "$n" "$program_expected" | cmp -s - "$program_work/cut.out" ||
    { echo "a cut at $n bytes: not the first $n bytes"; return 1; }
  [ "$status" -eq 1 ] && report_location "$name" "$program_work/cut.err" ||
    { echo "a cut at $n bytes: status $status, report [$(cat "$program_work/cut.err")], not $name"; return 1; }
}

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Runs the Windows build under its emulator and checks the bytes of the
# platform's text mode: every line end as carriage return and line feed.
# CASE is normal, full (standard output on /dev/full), or one of the fault
# probe's cases, which faults as its case says: the float case traps a
# processor's floating-point fault, the bus case raises an in-page error
# itself, and debug_output raises the exception that OutputDebugStringA
# raises, which the platform handles: no report.
# Usage: windows_run.sh WINE PROGRAM CASE EXPECTED_OUTPUT EXPECTED_FAULT_REPORTS WORK
set -euo pipefail
source "$(dirname "$0")/../support/report_form.sh"
source "$(dirname "$0")/../frame/fault_reports.sh"
wine=$1 program=$2 case=$3 expected=$4 fault_reports=$5 work=$6
# The tools' words are read as they print them in the C locale, whatever
# the caller's language.
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale
export WINEDEBUG=-all
mkdir -p "$work"
# The case's own files: the cases run side by side, in one folder.
out=$work/$case.out err=$work/$case.err wanted=$work/$case.wanted
[ "$case" != full ] || out=/dev/full

# The whole text that a command writes, its last line end kept.
whole() {
  "$@"
  echo .
}
# Text in the platform's text mode, into a file.
in_text_mode() {
  printf '%s' "${1//$'\n'/$'\r\n'}" >"$2"
}
# What a file holds, for a message: its characters, carriage returns shown.
shown() {
  od -An -c "$1" | tr -s ' \n' ' ' | head -c 400
}

# The probe's report, as the fixture's reader gives it ("none": no report).
fault_report="" faulting=false
while IFS=$'\t' read -r name report _; do
  [ "$name" = "$case" ] || continue
  faulting=true
  export QUABEL_PROBE=$case
  [ "$report" = none ] || fault_report=$(whole report_of "${report%% : *}" "${report#* : }")
  fault_report=${fault_report%.}
done <<< "$(fault_reports "$fault_reports")"

# From Wine 10 on, a stack overflow that leaves Wine no room below the stack
# pointer for the exception's record ends the thread inside Wine, before any
# handler of the program's can run (512-byte frames do so). Wine's own error
# says so; the case is then skipped, with that error as reason. Wine 8 runs
# the handler in every case, and there the case must pass: the same error
# then means that the program's own handling ran out of stack.
[[ ! "$case" =~ ^(recurse|calls|large_frames)$ ]] || export WINEDEBUG=-all,err+virtual
status=0
"$wine" "$program" </dev/null >"$out" 2>"$err" || status=$?
wine_error=$(grep -a -m 1 'err:virtual:virtual_setup_exception stack overflow' "$err" || true)
wine_major=$("$wine" --version | grep -o '[0-9]*' | head -n 1)
if [ -n "$wine_error" ] && [ "$wine_major" -ge 10 ]; then
  echo "skipped: Wine ended the thread before any handler could run: ${wine_error#*:}"
  exit 0
fi

fail() {
  echo "$case: $*"
  exit 1
}
if [ "$case" = normal ]; then
  text=$(whole cat "$expected")
  in_text_mode "${text%.}" "$wanted"
  cmp -s "$out" "$wanted" || fail "standard output is [$(shown "$out")], expected [$(shown "$wanted")]"
  [ ! -s "$err" ] || fail "standard error is [$(shown "$err")]"
  [ "$status" -eq 0 ] || fail "exit status $status, expected 0"
elif [ "$case" = full ]; then
  # The report of the refused write, its location's line in digits, in the
  # platform's text mode.
  tr -d '\r' <"$err" >"$work/$case.lf"
  location=$(report_location QUABEL.TEXT_FILES.DEVICE_ERROR "$work/$case.lf") ||
    fail "standard error is [$(shown "$err")]"
  text=$(whole report_of QUABEL.TEXT_FILES.DEVICE_ERROR "$location")
  in_text_mode "${text%.}" "$wanted"
  cmp -s "$err" "$wanted" || fail "standard error is [$(shown "$err")], expected [$(shown "$wanted")]"
  [ "$status" -eq 1 ] || fail "exit status $status, expected 1"
else
  # The probe's line, ended; then the fault's report and status 1, or, for an
  # exception that the platform handles, nothing and status 0.
  $faulting || fail "no line of $fault_reports names the case"
  in_text_mode $'partial\n' "$wanted"
  cmp -s "$out" "$wanted" || fail "standard output is [$(shown "$out")], expected [$(shown "$wanted")]"
  in_text_mode "$fault_report" "$wanted"
  cmp -s "$err" "$wanted" || fail "standard error is [$(shown "$err")], expected [$(shown "$wanted")]"
  wanted_status=1
  [ -n "$fault_report" ] || wanted_status=0
  [ "$status" -eq "$wanted_status" ] || fail "exit status $status, expected $wanted_status"
fi
echo "$case: the bytes of the platform's text mode, status $status"

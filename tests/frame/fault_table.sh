#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The processor's faults (src/frame/faults.h, each row an error and its
# message) and what tests them agree: each row has its line in the fixture
# of expected reports (tests/frame/expected_fault_reports.txt), and each
# line there is a row's report, or "none"; each case that a line names is a
# case of the fault probe (tests/probes/fault_probe.cpp); each case that
# ends with a report is run by the fault handler's test
# (tests/frame/fault_handler_test.cpp), and each case of the Windows run is
# one of the fixture's. A fault added to the table alone fails here, with
# the file and the line to add. The manual page's entry for it is the
# documents' check's.
# Usage: fault_table.sh SOURCE_DIR
set -euo pipefail
cd "$1"
table=src/frame/faults.h
fixture=tests/frame/expected_fault_reports.txt
probe=tests/probes/fault_probe.cpp
test=tests/frame/fault_handler_test.cpp
faults=()
# A fault, its words joined into one line.
fault() {
  faults+=("$*")
}

# The table's rows, "ERROR : message" a line; a row may span lines.
rows=$(tr '\n' ' ' < "$table" | grep -oE '\{\.error = named_error::[A-Z_]+, +\.message = "[^"]*"\}' |
  sed -E 's/^.*named_error::([A-Z_]+), +\.message = "([^"]*)".*$/\1 : \2/')
[ -n "$rows" ] || fault "$table: no fault read from it"
# The fixture's cases, as its reader gives them: "case<TAB>report<TAB>N".
source tests/frame/fault_reports.sh
cases=$(fault_reports "$fixture")
[ -n "$cases" ] || fault "$fixture: no case read from it"
probe_cases=$(grep -oE '\{\.name = "[^"]+"' "$probe" | sed -E 's/^.*"([^"]+)"$/\1/')
[ -n "$probe_cases" ] || fault "$probe: no case read from its table"
# The cases that the handler's test runs: its rows' probes, and the
# division's own test.
tested=$( { grep -oE '\.probe = "[^"]+"' "$test"; grep -oE 'QUABEL_PROBE=[a-z_]+' "$test"; } |
  sed -E 's/^.*[="]([a-z_]+)"?$/\1/' | sort -u)

while IFS= read -r row; do
  [ -n "$row" ] || continue
  cut -f2 <<< "$cases" | grep -qxF "$row" ||
    fault "$table: the fault [$row] has no line in $fixture: add \"$row <= CASE\", CASE being the fault" \
      "probe's case that causes it"
done <<< "$rows"
while IFS=$'\t' read -r case report number; do
  [ -n "$case" ] || continue
  if [ "$report" != none ] && ! grep -qxF "$report" <<< "$rows"; then
    fault "$fixture:$number: [$report] is no fault of $table"
  fi
  grep -qxF "$case" <<< "$probe_cases" ||
    fault "$fixture:$number: $case is no case of the fault probe: add {.name = \"$case\", .cause = ...} to" \
      "cases in $probe"
  [ "$report" = none ] || grep -qxF "$case" <<< "$tested" ||
    fault "$fixture:$number: no test runs the case $case: add {.probe = \"$case\"} to faults in $test"
done <<< "$cases"
windows=$(fault_reports_windows "$fixture")
[ -n "$windows" ] || fault "$fixture: no line \"windows: CASE ...\" of the Windows run's cases"
for case in $windows; do
  cut -f1 <<< "$cases" | grep -qxF "$case" || fault "$fixture: the Windows run's case $case has no line of its report"
done

if [ ${#faults[@]} -gt 0 ]; then
  printf 'faults: %s\n' "${faults[@]}"
  exit 1
fi
echo "faults: $(wc -l <<< "$rows") of $table, each with its line of $fixture, whose $(wc -l <<< "$cases") cases" \
  "are the fault probe's, each with a report run by the fault handler's test"

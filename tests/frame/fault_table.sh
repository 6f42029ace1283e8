#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The processor's faults (src/frame/faults.h, each row an error and its
# message) and what tests them agree, so that a fault added to the table
# alone fails here with every place still to write, in one run: each row
# has its line in the fixture of expected reports
# (tests/frame/expected_fault_reports.txt), a case of the fault probe
# (tests/probes/fault_probe.cpp) that causes it, a test that runs that case
# (tests/frame/fault_handler_test.cpp) and a mutant of its mapping
# (tests/mutation/mutants.txt); each line of the fixture is a row's report,
# or "none"; each case of the probe is one of the fixture's, and so is each
# case of the Windows run; the C reference of the benchmark
# (bench/reference.c) takes the signals of src/frame/fault_signals.h. The
# manual page's entry for a report is the documents' check's.
# Usage: fault_table.sh SOURCE_DIR
set -euo pipefail
cd "$1"
faults_file=src/frame/faults.h
signals=src/frame/fault_signals.h
fixture=tests/frame/expected_fault_reports.txt
probe=tests/probes/fault_probe.cpp
test=tests/frame/fault_handler_test.cpp
mutants=tests/mutation/mutants.txt
reference=bench/reference.c
faults=()
# A fault, its words joined into one line.
fault() {
  faults+=("$*")
}

# The table's rows, "NAME<TAB>ERROR : message" a line; a row may span lines.
rows=$(tr '\n' ' ' < "$faults_file" |
  grep -oE 'fault [a-z_]+\{\.error = named_error::[A-Z_]+, +\.message = "[^"]*"\}' |
  sed -E 's/^fault ([a-z_]+)\{\.error = named_error::([A-Z_]+), +\.message = "([^"]*)".*$/\1\t\2 : \3/')
[ -n "$rows" ] || fault "$faults_file: no fault read from it"
reports=$(cut -f2 <<< "$rows")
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
# The texts that the mutants of the faults' code change, file and text.
source scripts/table.sh
mutated=$(table "$mutants" file text | awk -F '\t' '$1 ~ /^src\/frame\/fault/ { print $2 }')
[ -n "$mutated" ] || fault "$mutants: no mutant of the faults' code"

while IFS=$'\t' read -r name report; do
  [ -n "$name" ] || continue
  if ! cut -f2 <<< "$cases" | grep -qxF "$report"; then
    # Nothing else can be found before this line: each place still to write.
    fault "$faults_file: the fault $name [$report] has no line in $fixture: add \"$report <= CASE\", and a case" \
      "{.name = \"CASE\", .cause = ...} that causes it to cases in $probe, and {.probe = \"CASE\"} to" \
      "fault_rows in $test"
  fi
  grep -qF "faults::$name" <<< "$mutated" ||
    fault "$mutants: no mutant of the mapping onto the fault $name: add one that maps its signal or exception" \
      "onto another row, in $signals or src/frame/fault_handler_windows.cpp"
done <<< "$rows"
while IFS=$'\t' read -r case report number; do
  [ -n "$case" ] || continue
  if [ "$report" != none ] && ! grep -qxF "$report" <<< "$reports"; then
    fault "$fixture:$number: [$report] is no fault of $faults_file"
  fi
  grep -qxF "$case" <<< "$probe_cases" ||
    fault "$fixture:$number: $case is no case of the fault probe: add {.name = \"$case\", .cause = ...} to" \
      "cases in $probe"
  [ "$report" = none ] || grep -qxF "$case" <<< "$tested" ||
    fault "$fixture:$number: no test runs the case $case: add {.probe = \"$case\"} to fault_rows in $test"
done <<< "$cases"
others=$(fault_report_cases others "$fixture")
for case in $probe_cases; do
  cut -f1 <<< "$cases" | grep -qxF "$case" || grep -qxF "$case" <<< "$others" ||
    fault "$probe: the case $case has no line in $fixture: add it to the line of its report, or to" \
      "\"others:\" where it causes no fault"
done
windows=$(fault_report_cases windows "$fixture")
[ -n "$windows" ] || fault "$fixture: no line \"windows: CASE ...\" of the Windows run's cases"
for case in $windows; do
  cut -f1 <<< "$cases" | grep -qxF "$case" || fault "$fixture: the Windows run's case $case has no line of its report"
done

# The signals that the handler takes, as the C reference takes them too.
taken=$(sed -n '/fault_signals\[\] = {/,/^};/p' "$signals" | grep -oE '^ *fault_signal\{\.number = SIG[A-Z0-9]+,' |
  grep -oE 'SIG[A-Z0-9]+' | tr '\n' ' ')
[ -n "$taken" ] || fault "$signals: no signal read from fault_signals"
referenced=$(grep -oE 'faults\[\] = \{[^}]*\}' "$reference" | grep -oE 'SIG[A-Z0-9]+' | tr '\n' ' ')
[ "$referenced" = "$taken" ] ||
  fault "$reference: its faults[] takes the signals [${referenced% }], where $signals has [${taken% }]"

if [ ${#faults[@]} -gt 0 ]; then
  printf 'faults: %s\n' "${faults[@]}"
  exit 1
fi
echo "faults: $(wc -l <<< "$rows") of $faults_file, each with its line of $fixture, whose $(wc -l <<< "$cases") cases" \
  "are the fault probe's, each with a report run by the fault handler's test and a mutant of its mapping;" \
  "the signals [${taken% }], in $reference too"

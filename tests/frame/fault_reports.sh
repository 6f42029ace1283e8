# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The fixture of the fault probe's reports (expected_fault_reports.txt),
# read here alone: the build, for the C++ tests and the Windows run's cases,
# the Windows run and the check of the table of faults take its answer.
# Sourced.

fault_reports_fixture=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/expected_fault_reports.txt

# A line for each case of the fixture's lines "NAME : message <= case
# case ...", its fields separated by tabs: the case, its report as it
# follows "raised " ("none": none, and status 0), and the number of its
# line. Reads the fixture named, or the one beside this file.
fault_reports() {
  awk -v OFS='\t' '/^#/ || !NF || /^(windows|others): / { next }
    { split($0, parts, / <= /); n = split(parts[2], cases, / /)
      for (i = 1; i <= n; i++) print cases[i], parts[1], FNR }' "${1:-$fault_reports_fixture}"
}

# The cases of the fixture's line "KIND: case ...", a line each: KIND
# windows, the cases that the Windows run makes; others, the probe's cases
# that cause no fault. Reads the fixture named second, or the one beside
# this file.
fault_report_cases() {
  sed -n "s/^$1: //p" "${2:-$fault_reports_fixture}" | tr ' ' '\n'
}

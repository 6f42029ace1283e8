# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The form of the program's reports, as report_form.txt beside this file
# gives it, read here alone: for the scripts that check a report, and for
# the build, which takes its lines (report_form_lines, each as the file
# writes it) into the C++ tests' fixtures. Sourced.

# A here-string, not a process substitution: the package's test bed may
# have no /dev/fd.
mapfile -t report_form_lines <<< "$(grep -v '^#' "$(dirname "${BASH_SOURCE[0]}")/report_form.txt")"
report_form=${report_form_lines[0]//\\n/$'\n'}
location_form=${report_form_lines[1]}

# The report of NAME with MESSAGE, as the program writes it on Linux.
report_of() {
  local report=${report_form/NAME/$1}
  printf '%s' "${report/MESSAGE/$2}"
}

# Where FILE holds exactly one report of NAME whose message is a location
# (text_file.cpp:30), prints the location; fails otherwise.
report_location() {
  local text head tail location file=${location_form%%LINE*}
  text=$(cat "$2"; echo .)
  text=${text%.}
  head=$(report_of "$1" MESSAGE)
  head=${head%%MESSAGE*}
  tail=${report_form#*MESSAGE}
  [[ "$text" == "$head"*"$tail" ]] || return 1
  location=${text#"$head"}
  location=${location%"$tail"}
  [[ "$location" == "$file"* && "${location#"$file"}" =~ ^[0-9]+$ ]] || return 1
  echo "$location"
}

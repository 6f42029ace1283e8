#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Every example of the README and the manual page that shows the program's
# output is the output of the program built here:
# - each example in the manual page that shows commands ("$ " and the
#   command) shows what they write on a terminal, standard output and
#   standard error together, run with this quabel;
# - the README's examples without a command are the six lines of a normal
#   run, or the report of an exhausted heap; the manual page's are the six
#   lines of a normal run, or the end of a run whose heap is exhausted at
#   the first cell;
# - the byte counts that both give are those of the output, with a line
#   feed and with a carriage return and a line feed for each line end, and
#   the fifth line's length is the fifth line's;
# - the manual page's DIAGNOSTICS names every report that the program can
#   write, and no other;
# - every location that either shows (text_file.cpp:N) is where one of the
#   program's two checks stands.
# The heap is exhausted through the seamed build. A check that finds none
# of an example's kind fails.
# Usage: documents.sh quabel quabel_seamed README.md quabel.1
set -euo pipefail
source "$(dirname "$0")/../support/report_form.sh"
source "$(dirname "$0")/../support/program_checks.sh"
source "$(dirname "$0")/../../scripts/c_locale.sh"
source "$(dirname "$0")/../support/markdown.sh"
c_locale UTF-8
quabel=$(realpath "$1")
seamed=$(realpath "$2")
readme=$(realpath "$3")
page=$(realpath "$4")
program_source=$(realpath "$(dirname "$0")/../../src")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2034 # program, program_expected and program_work are read by program_checks.sh
program=("$quabel") program_expected=$work/expected program_work=$work
faults=0
fault() {
  echo "documents: $*"
  faults=$((faults + 1))
}

# quabel as a user runs it, found on the PATH.
mkdir "$work/bin"
ln -s "$quabel" "$work/bin/quabel"
# A file's text whole, its last line end kept.
whole() {
  cat "$1"
  echo .
}
output=$("$quabel" | whole /dev/stdin)
output=${output%.}
printf '%s' "$output" >"$program_expected"
# A run whose first cell finds the heap exhausted: what a terminal shows.
heap=$(QUABEL_SEAM_FAIL_ALLOC=1 "$seamed" 2>&1 | whole /dev/stdin || true)
heap=${heap%.}
heap_report=$(QUABEL_SEAM_FAIL_ALLOC=1 "$seamed" 2>&1 >/dev/null | whole /dev/stdin || true)
heap_report=${heap_report%.}

# The README's blocks without a language, each a file of its own.
markdown_blocks "$readme" "" "$work/readme" >/dev/null
# The manual page's unfilled blocks, as roff shows them: a line of \& alone
# is an empty line, and \- a hyphen.
awk -v out="$work/page" '
  /^\.nf$/ { inside = 1; file = out "." ++n; printf "" > file; next }
  /^\.fi$/ { inside = 0; close(file); next }
  inside { gsub(/\\-/, "-"); gsub(/\\&/, ""); print > file }' "$page"

normal_runs=0 heap_reports=0
for block in "$work"/readme/*; do
  text=$(whole "$block")
  text=${text%.}
  if [ "$text" = "$output" ]; then
    normal_runs=$((normal_runs + 1))
  elif [ "$text" = "$heap_report" ]; then
    heap_reports=$((heap_reports + 1))
  else
    fault "README: an example that is no output of the program:" && cat "$block"
  fi
done
[ "$normal_runs" -gt 0 ] || fault "README: no example of a normal run"
[ "$heap_reports" -gt 0 ] || fault "README: no example of a report"

transcripts=0 listings=0 heap_ends=0
for block in "$work"/page.*; do
  if grep -q '^\$ ' "$block"; then
    # Each command, and what follows it up to the next, as a terminal shows
    # them: run in a folder of its own, standard error through a pipe as
    # standard output, to which no file-size limit applies.
    transcripts=$((transcripts + 1))
    shown="" seen=""
    while IFS= read -r line; do
      if [[ "$line" == '$ '* ]]; then
        mkdir -p "$work/run"
        seen+="$line"$'\n'$(cd "$work/run" && PATH=$work/bin:$PATH bash -c "${line#\$ }" 2>&1 | whole /dev/stdin)
        seen=${seen%.}
      fi
      shown+="$line"$'\n'
    done <"$block"
    if [ "$shown" != "$seen" ]; then
      fault "manual page: an example is not what its commands write:"
      diff <(echo "$shown") <(echo "$seen") || true
    fi
  elif [ "$(whole "$block")" = "$output." ]; then
    listings=$((listings + 1))
  else
    heap_ends=$((heap_ends + 1))
    text=$(whole "$block")
    text=${text%.}
    if [[ "$heap" != *"$text" ]]; then
      fault "manual page: an example that is not how a run with no heap ends:"
      cat "$block"
    fi
  fi
done
[ "$transcripts" -gt 0 ] || fault "manual page: no example of a command"
[ "$listings" -gt 0 ] || fault "manual page: no listing of a normal run"
[ "$heap_ends" -gt 0 ] || fault "manual page: no example of a report"

# The byte counts and the fifth line's length.
bytes=$(printf '%s' "$output" | wc -c)
lines=$(printf '%s' "$output" | wc -l)
fifth=$(sed -n 5p <<< "$output")
for count in "$bytes bytes" "$((bytes + lines)) bytes"; do
  grep -qw "$count" "$readme" || fault "README: it does not say [$count]"
  grep -qw "$count" "$page" || fault "manual page: it does not say [$count]"
done
grep -q "fifth line, ${#fifth} characters long" "$page" ||
  fault "manual page: the fifth line is not said to be ${#fifth} characters long"
counts=$({ grep -ohE '\b[0-9]+ bytes' "$readme" "$page" || true; } | sort -u)
for count in $(sed 's/ bytes//' <<< "$counts"); do
  case $count in
    "$bytes" | "$((bytes + lines))") ;;
    *) grep -q "limit of $count bytes" "$page" || fault "a count of $count bytes, which is none of the output's" ;;
  esac
done

# The locations: where the two checks stand, learnt from the program.
# A full device gives the whole-write check's; a cut halfway through the
# second line, whose line end is refused too, the line-end check's.
full_at=$(program_check_full) || fault "$full_at"
cut_at=$(program_check_cut "$(program_halfway_through_line 2)") || fault "$cut_at"
locations="$full_at $cut_at"
shown=$({ grep -ohE 'text_file\.cpp:[0-9]+' "$readme" "$page" || true; } | sort -u)
[ -n "$shown" ] || fault "neither document shows a location"
for location in $shown; do
  [[ " $locations " == *" $location "* ]] || fault "a location $location, where the checks are at $locations"
done

# The reports that the program can write, each as "NAME : message" (a
# location message as "NAME : location"): from its sources, every failure
# raised with a message written out there and every row of the fault table,
# by its printed name; and the errors whose message is a check's location,
# learnt from the program above. A failure raised in a way that this check
# cannot read fails it.
sources=$(cat "$program_source"/*/*.cpp "$program_source"/*/*.h | tr '\n' ' ' | tr -s ' ')
printed_names=$(grep -oE 'printed_names\[\]\[[^]]*\] = \{[^}]*\}' <<< "$sources" | grep -oE '"[^"]*"' | tr -d '"')
printed() {
  grep -xE "([A-Z_]+\.)*$1" <<< "$printed_names" || fault "no printed name of $1 in the program"
}
# The shapes read: a name and a message written out, a location, and the
# declaration, the definition and the fault table's call, which pass one on.
readable='named_error::[A-Z_]+, "[^"]*"|[^,]*, QUABEL_LOCATION|named_error error, const char\* message'
readable+='|f\.error, f\.message'
unread=$({ grep -oE 'raise_failure\([^;]*\)' <<< "$sources" || true; } |
  grep -vE "^raise_failure\\(($readable)\\)\$" || true)
[ -z "$unread" ] || fault "a failure raised with a message that this check cannot read: $unread"
program_reports=$(
  {
    grep -oE 'raise_failure\(named_error::[A-Z_]+, "[^"]*"' <<< "$sources" || true
    grep -oE '\.error = named_error::[A-Z_]+, \.message = "[^"]*"' <<< "$sources" || true
  } | sed -E 's/^.*named_error::([A-Z_]+), (\.message = )?"([^"]*)"$/\1 \3/' |
    while read -r name message; do echo "$(printed "$name") : $message"; done
  for name in QUABEL.TEXT_FILES.DEVICE_ERROR PROGRAM_ERROR; do
    echo "$name : location"
  done
)
program_reports=$(sort -u <<< "$program_reports")
[ "$(wc -l <<< "$program_reports")" -gt 2 ] || fault "no report found in the program's sources"
# The manual page's DIAGNOSTICS: an entry a report, tagged with it in bold
# as the program writes it (.B "raised NAME : message"; a location as .BI
# "raised NAME : text_file.cpp:" N), each once, under the heading of its
# error (.SS NAME).
page_entries=$(awk '
  /^\.SH / { inside = ($0 ~ /^\.SH DIAGNOSTICS/); heading = ""; next }
  inside && /^\.SS / { heading = $2; next }
  inside && /^\.BI? "raised / {
    report = $0; location = ($0 ~ /^\.BI /)
    sub(/^\.BI? "raised /, "", report); sub(/"[^"]*$/, "", report)
    if (location) sub(/ : .*$/, " : location", report)
    name = report; sub(/ : .*$/, "", name)
    if (name != heading) print "under " (heading == "" ? "no heading" : heading) ": " report > "/dev/stderr"
    print report }' "$page" 2> "$work/misplaced")
[ ! -s "$work/misplaced" ] ||
  fault "manual page: DIAGNOSTICS has reports under another error's heading: [$(tr '\n' ';' < "$work/misplaced")]"
twice=$(sort <<< "$page_entries" | uniq -d)
[ -z "$twice" ] || fault "manual page: reports that DIAGNOSTICS lists more than once: [$(tr '\n' ';' <<< "$twice")]"
page_reports=$(sort -u <<< "$page_entries")
missing=$(comm -23 <(echo "$program_reports") <(echo "$page_reports"))
extra=$(comm -13 <(echo "$program_reports") <(echo "$page_reports"))
[ -z "$missing" ] || fault "manual page: the program's reports [$(tr '\n' ';' <<< "$missing")] are not shown"
[ -z "$extra" ] || fault "manual page: reports that the program never writes: [$(tr '\n' ';' <<< "$extra")]"

# The version that either names is the project's.
version=$(sed -n 's/^project(quabel VERSION \([0-9.]*\) .*/\1/p' "$program_source/../CMakeLists.txt")
[ -n "$version" ] || fault "no version in the project's CMakeLists.txt"
named_versions=$({ grep -ohE 'quabel[-_ ][0-9]+\.[0-9]+\.[0-9]+' "$readme" "$page" || true; } |
  grep -oE '[0-9]+\.[0-9]+\.[0-9]+$' | sort -u)
[ -n "$named_versions" ] || fault "neither document names a version"
for named in $named_versions; do
  [ "$named" = "$version" ] || fault "a version $named, where the project's is $version"
done

if [ "$faults" -gt 0 ]; then
  exit 1
fi
echo "documents: the README's examples and the manual page's are the program's output ($normal_runs and" \
  "$heap_reports, $transcripts, $listings and $heap_ends); $bytes and $((bytes + lines)) bytes;" \
  "locations $(tr '\n' ' ' <<< "$shown")at the checks ($locations); the $(wc -l <<< "$program_reports")" \
  "reports that the program can write, each in the manual page; version $version"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The manual page renders without a single warning, fits 80 columns as groff
# and man render it (but for the lines of its examples, which show the
# program's output as it is: the documents' check holds them to it), has the
# sections of a manual page of section 1 in man-pages(7)'s order, and
# shows the empty line that begins a report, in the report's form. The
# check locations that it shows are the documents' check's.
# Usage: man_page.sh path/to/quabel.1
set -euo pipefail
source "$(dirname "$0")/../support/report_form.sh"
# Rendered as in English whatever the caller's language (gettext heeds
# LANGUAGE in any locale but C), with UTF-8 characters. man-db's sandbox is
# off: it refuses what a clock moved by libfaketime does (Debian's reprotest
# moves it), and the page rendered is the project's own.
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale UTF-8
export MAN_DISABLE_SECCOMP=1
page=$1
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns:"; echo "$warnings"; exit 1
fi
# As groff renders it for an 80-column terminal, and as man does where it is
# installed.
renderings=("$(groff -man -Tascii -rLL=80n -P-cbou "$page" 2>/dev/null)")
renderers=("groff")
if command -v man >/dev/null 2>&1; then
  renderings+=("$(MANPAGER=cat MANWIDTH=80 man -l "$page" 2>/dev/null)")
  renderers+=("man -l")
fi
# The example report as a rendering shows it, after the output's last
# line: each of its lines indented, as a pattern.
mapfile -t report_lines <<< "$(report_of STORAGE_ERROR "heap exhausted")"
example_report='(?m)at the end\.\n'
for line in "${report_lines[@]}"; do
  example_report+=" *\\Q$line\\E\\n"
done
# The lines of the examples, as roff shows them (\- a hyphen, \& nothing).
examples=$(awk '/^\.nf$/ { inside = 1; next } /^\.fi$/ { inside = 0 }
  inside { gsub(/\\-/, "-"); gsub(/\\&/, ""); print }' "$page")
# Characters, not bytes, are counted: man renders a hyphen as one character
# of three bytes in UTF-8.
wider_than_80() {
  local line example
  while IFS= read -r line; do
    [ "${#line}" -gt 80 ] || continue
    while IFS= read -r example; do
      [ -n "$example" ] && [[ "$line" == *"$example" && "${line%"$example"}" =~ ^\ *$ ]] && continue 2
    done <<< "$examples"
    echo "$line"
  done
}
for i in "${!renderings[@]}"; do
  wide=$(wider_than_80 <<< "${renderings[i]}")
  if [ -n "$wide" ]; then
    echo "${renderers[i]}: lines wider than 80 columns:"; echo "$wide"; exit 1
  fi
  # The example report: a line of output, then the report's lines, its empty
  # line first.
  if ! grep -Pzq "$example_report" <<< "${renderings[i]}"; then
    echo "${renderers[i]}: the example report's empty line is not shown"; exit 1
  fi
done
# The sections, each there, in man-pages(7)'s order (DIAGNOSTICS where its
# list has it, after ERRORS), and no other.
order=(NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS ENVIRONMENT FILES CAVEATS BUGS EXAMPLES
  "REPORTING BUGS" "SEE ALSO")
mapfile -t sections < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
if [ "${sections[*]}" != "${order[*]}" ]; then
  echo "the sections are [$(printf '%s; ' "${sections[@]}")], not [$(printf '%s; ' "${order[@]}")]"; exit 1
fi
echo "man page: renders cleanly within 80 columns (${renderers[*]}), every section in its order," \
  "the example's empty line"

#!/usr/bin/env bash
# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The one reader of the tree's tables, whose form the guide gives (its
# "Tables"): a header row that names the fields, then a row a line, its
# fields parted by a bar with blanks around it, and a bar within a field
# written "\|". FILE#FIRST reads the table of a Markdown document whose
# header's first field is FIRST.
# Sourced: table FILE [FIELD=VALUE ...] FIELD ... prints the fields named,
# parted by tabs, of each row whose fields have the values given, a row a
# line, in the table's order; table_header FILE prints the header's fields,
# a line each. Run, as CMake does: bash scripts/table.sh [--header] FILE ...
# A table without its header, a field that the header does not name, a row
# whose fields are more or fewer than the header's, and a tab (which would
# split the fields printed) fail, naming the file and the line.

table_read() {
  local file=$1 path first=""
  path=${file%%#*}
  [ "$path" = "$file" ] || first=${file#*#}
  [ -f "$path" ] || { echo "table: $path: no such file" >&2; return 1; }
  TABLE_FIRST=$first TABLE_ASKED=$2 TABLE_WHERE=$3 awk '
    function fail(why) { printf "table: %s:%d: %s\n", FILENAME, FNR, why > "/dev/stderr"; failed = 1; exit 1 }
    function split_row(line,   count, i) {
      if (markdown) { sub(/^[|]/, "", line); sub(/[|]$/, "", line) }
      sub(/^ +/, "", line); sub(/ +$/, "", line)
      count = split(line, field, / +[|] +/)
      for (i = 1; i <= count; i++) gsub(/\\[|]/, "|", field[i])
      return count
    }
    BEGIN {
      first = ENVIRON["TABLE_FIRST"]; markdown = first != ""
      asked_count = split(ENVIRON["TABLE_ASKED"], asked, "\t")
      where_count = split(ENVIRON["TABLE_WHERE"], where, "\t")
      for (i = 1; i <= where_count; i++) {
        at = index(where[i], "=")
        where_name[i] = substr(where[i], 1, at - 1); where_value[i] = substr(where[i], at + 1)
      }
      OFS = "\t"
    }
    /\t/ { fail("a tab, where fields are parted by \" | \"") }
    markdown && !header {
      if ($0 !~ "^[|] *" first " *[|]") next
    }
    markdown && header && !/^[|]/ { exit }
    markdown && header && !ruled { ruled = 1; if ($0 ~ /^[|][-:| ]+[|]$/) next; fail("no rule under the header") }
    !markdown && (/^#/ || /^ *$/) { next }
    !header {
      header = 1; columns = split_row($0)
      for (i = 1; i <= columns; i++) {
        if (field[i] in column) fail("the field " field[i] " stands twice in the header")
        column[field[i]] = i; name[i] = field[i]
      }
      for (i = 1; i <= asked_count; i++) if (!(asked[i] in column)) fail("the header names no field " asked[i])
      for (i = 1; i <= where_count; i++)
        if (!(where_name[i] in column)) fail("the header names no field " where_name[i])
      next
    }
    {
      count = split_row($0)
      if (count != columns) fail(count " fields, where the header names " columns)
      for (i = 1; i <= where_count; i++) if (field[column[where_name[i]]] != where_value[i]) next
      line = ""
      for (i = 1; i <= asked_count; i++) line = line (i > 1 ? OFS : "") field[column[asked[i]]]
      if (asked_count) print line
    }
    END {
      if (failed) exit 1
      if (!header) {
        if (markdown) printf "table: %s: no table whose first field is %s\n", FILENAME, first > "/dev/stderr"
        else printf "table: %s: no header row\n", FILENAME > "/dev/stderr"
        exit 1
      }
      if (!asked_count) for (i = 1; i <= columns; i++) print name[i]
    }' "$path"
}

table() {
  local file=$1 argument asked="" where=""
  shift
  for argument; do
    if [[ "$argument" == *=* ]]; then
      where+=${where:+$'\t'}$argument
    else
      asked+=${asked:+$'\t'}$argument
    fi
  done
  [ -n "$asked" ] || { echo "table: $file: no field asked for" >&2; return 1; }
  table_read "$file" "$asked" "$where"
}

table_header() {
  table_read "$1" "" ""
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  if [ "${1:-}" = --header ]; then
    table_header "$2"
  else
    table "$@"
  fi
fi

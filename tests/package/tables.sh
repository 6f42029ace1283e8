#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The tables' one reader (scripts/table.sh) and the tables themselves: the
# reader gives the fields asked for of the rows asked for, and refuses a
# table that is not of the form, naming the file and the line, from bash
# and from CMake; every table that the guide's "Tables" lists reads whole,
# and every file whose comment names that section is in the list.
# Usage: bash tests/package/tables.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/table.sh
source tests/support/markdown.sh
guide=doc/maintaining.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=()
fault() {
  faults+=("$*")
}

# The fixtures: a table as the tree writes them, and a document with several.
cat >"$work/plain.txt" <<'EOF'
# A comment, and a blank line, before the header.

name  | kind | text
one   | a    | x \| y
# a comment between rows
two   | b    | -
three | a    | z
EOF
cat >"$work/doc.md" <<'EOF'
# A document

| first | second |
|---|---|
| no | 1 |

| name | value |
|---|---|
| `one` | 1 |
| two | 2 \| 3 |

| name | after |

| bare | value |
| 1 | 2 |
EOF

# What the reader prints, on standard output, or, where it fails, "!" and
# its words on standard error; as CMake runs it, as a program.
read_as_program() {
  local out status=0
  # shellcheck disable=SC2086
  out=$(cd "$work" && bash "$top/scripts/table.sh" $1 2>"$work/err") || status=$?
  if [ "$status" -eq 0 ]; then
    echo "$out"
  else
    echo "!$(cat "$work/err")"
  fi
}

# A case of the reader: its name, what is asked, what it prints.
cases=0
reads() {
  local got
  cases=$((cases + 1))
  got=$(read_as_program "$2")
  [ "$got" = "$3" ] || fault "the case \"$1\" ($2): [$got], not [$3]"
}
# A table that it refuses: the case, the table, the words.
refuses() {
  printf '%s\n' "$2" >"$work/refused.txt"
  reads "$1" "refused.txt name" "!table: refused.txt:$3"
}

top=$PWD
reads "the fields asked for, in the order asked" "plain.txt text name" $'x | y\tone\n-\ttwo\nz\tthree'
reads "the rows whose fields have the values given" "plain.txt kind=a name" $'one\nthree'
reads "two values given, both held" "plain.txt kind=a name=three text" "z"
reads "no row with the value: nothing, and no failure" "plain.txt kind=c name" ""
reads "the header's fields" "--header plain.txt" $'name\nkind\ntext'
reads "a Markdown document's table, by its first field" "doc.md#name value name" $'1\t`one`\n2 | 3\ttwo'
reads "a field that the header does not name" "plain.txt colour" "!table: plain.txt:3: the header names no field colour"
reads "a value of a field that the header does not name" "plain.txt colour=red name" \
  "!table: plain.txt:3: the header names no field colour"
reads "a Markdown document without that table" "doc.md#colour name" \
  "!table: doc.md: no table whose first field is colour"
reads "a Markdown table without its rule" "doc.md#bare value" "!table: doc.md:15: no rule under the header"
reads "no such file" "absent.txt name" "!table: absent.txt: no such file"
refuses "a row short of a field" $'name | kind\none' "2: 1 fields, where the header names 2"
refuses "an empty field" $'name | kind | text\none |  | x' "2: 2 fields, where the header names 3"
refuses "a field too many" $'name | kind\none | a | b' "2: 3 fields, where the header names 2"
refuses "a tab" $'name | kind\none\ta' "2: a tab, where fields are parted by \" | \""
refuses "a field twice in the header" "name | name" "1: the field name stands twice in the header"
refuses "comments alone" "# nothing here" " no header row"

# CMake's reader: each row's fields whole, a ";" among them, and a table
# refused with the reader's words.
cat >"$work/read.cmake" <<EOF
set(PROJECT_SOURCE_DIR $PWD)
include($PWD/cmake/table.cmake)
quabel_table(row \${TABLE} kind=a name text)
foreach(number IN LISTS row_ROWS)
  message("[\${row_\${number}_name}] [\${row_\${number}_text}]")
endforeach()
EOF
printf '%s\n' 'name | kind | text' 'one | a | x; y \| z' 'two | b | w' 'three | a | -' >"$work/semicolon.txt"
got=$(cmake -DTABLE="$work/semicolon.txt" -P "$work/read.cmake" 2>&1) ||
  fault "cmake/table.cmake: a table with a \";\" in a field refused: $got"
[ "$got" = "[one] [x; y | z]
[three] [-]" ] || fault "cmake/table.cmake: the rows of kind a read as [$got]"
printf '%s\n' 'name | kind | text' 'one | a' >"$work/refused.txt"
if got=$(cmake -DTABLE="$work/refused.txt" -P "$work/read.cmake" 2>&1); then
  fault "cmake/table.cmake: a row short of a field read: [$got]"
else
  # CMake folds the words at its own width.
  grep -qF "table: $work/refused.txt:2: 2 fields, where the header names 3" <<< "$(tr -s ' \n' '  ' <<< "$got")" ||
    fault "cmake/table.cmake: a row short of a field refused without the reader's words: [$got]"
fi

# The tree's tables, as the guide's "Tables" lists them: each reads whole,
# every field of every row.
listed=$(markdown_section "$guide" "## Tables" | grep -oE '`[A-Za-z_./-]+(\.txt|\.md#[A-Za-z]+)`' | tr -d '`' | sort -u)
[ -n "$listed" ] || fault "$guide: its \"Tables\" lists no table"
rows=0
for file in $listed; do
  if ! mapfile -t fields < <(table_header "$file" 2>&1) || ! read=$(table "$file" "${fields[@]}" 2>&1); then
    fault "$file: not read whole: ${read:-${fields[*]}}"
  elif [ -z "$read" ]; then
    fault "$file: a table without a row"
  else
    rows=$((rows + $(wc -l <<< "$read")))
  fi
done
# Each file whose comment says that it is a table is in the list.
while read -r file; do
  grep -qxF "$file" <<< "$listed" || fault "$file: its comment names the guide's \"Tables\", which does not list it"
done < <(git grep -lE '^#.*\(doc/maintaining\.md, "Tables"\)')

if [ ${#faults[@]} -gt 0 ]; then
  printf 'tables: %s\n' "${faults[@]}"
  exit 1
fi
echo "tables: the reader's $cases cases, from bash and CMake;" \
  "$(wc -l <<< "$listed") tables read whole, $rows rows"

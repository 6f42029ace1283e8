#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The guide's layout is the tree's: its list names every folder that git
# tracks, and each folder and file that it names is there (a name without
# a slash is a file of its entry's folder; a word in capitals, PROCESSOR,
# stands for any name, and at least one file must match). None of the
# documents carries a date, but for the manual page's header, or a measured
# time: a command prints those.
# Usage: guide.sh SOURCE_FOLDER
set -euo pipefail
source "$(dirname "$0")/../../scripts/c_locale.sh"
source "$(dirname "$0")/../support/markdown.sh"
c_locale UTF-8
top=$(realpath "$1")
guide=$top/doc/maintaining.md
faults=0
fault() {
  echo "guide: $*"
  faults=$((faults + 1))
}

# The layout's entries ("- `FOLDER/`: text", the text going on in lines
# indented by two blanks): the folder, then the names in backquotes of its
# text.
rows=$(awk '
  function flush() { if (entry != "") print entry; entry = "" }
  function names(text) {
    while (match(text, /`[^`]*`/)) {
      entry = entry " " substr(text, RSTART + 1, RLENGTH - 2)
      text = substr(text, RSTART + RLENGTH)
    }
  }
  /^- `[^`]*`:/ {
    flush(); folder = $2; gsub(/[`:]/, "", folder); entry = folder
    names(substr($0, index($0, ":") + 1)); next
  }
  /^  / && entry != "" { names($0); next }
  { flush() }
  END { flush() }' <(markdown_section "$guide" "## Layout"))
[ -n "$rows" ] || fault "no layout, a list of \"- \`FOLDER/\`: ...\" under \"## Layout\""
# A name of the tree, a word in capitals matching any name.
there() {
  local pattern=$1 matches
  pattern=$(sed -E 's/[A-Z]{3,}/*/g' <<< "$pattern")
  # shellcheck disable=SC2086
  matches=$(cd "$top" && compgen -G "$pattern" || true)
  [ -n "$matches" ]
}
folders="" names=0
while read -r folder words; do
  [[ "$folder" == */ ]] || { fault "the layout's entry [$folder] names no folder (FOLDER/)"; continue; }
  [ -d "$top/$folder" ] || fault "the layout names the folder $folder, which is not there"
  folders+=" $folder"
  for word in $words; do
    # File names alone: an identifier, a switch or a command is none.
    [[ "$word" =~ ^[A-Za-z0-9_][A-Za-z0-9_.-]*\.[A-Za-z0-9]+$|/ ]] || continue
    [[ "$word" == */* ]] || word=$folder$word
    names=$((names + 1))
    there "$word" || fault "the layout names $word, which is not there"
  done
done <<< "$rows"
[ "$names" -gt 0 ] || fault "the layout names no file"
# The folder must be a checkout's own top: a tree unpacked inside another
# checkout (a package's build in a build folder) has no tracked folder.
if [ "$(git -C "$top" rev-parse --show-toplevel 2>/dev/null)" = "$top" ]; then
  tracked=$(git -C "$top" ls-files | sed -n 's|/[^/]*$|/|p' | sort -u)
  [ -n "$tracked" ] || fault "git tracks no folder"
  for folder in $tracked; do
    [[ " $folders " == *" $folder "* ]] || fault "the layout does not name the folder $folder"
  done
else
  echo "guide: skipped: not the top of a git checkout, so no list of the tracked folders to hold the layout to"
fi

# Dates and measured times: a day (2026-12-17), or a number of seconds,
# minutes or hours, written with a blank before its unit.
for document in README.md doc/maintaining.md doc/quabel.1; do
  found=$(grep -nE '20[0-9]{2}-[01][0-9]-[0-3][0-9]|\b[0-9][0-9,.]* (s|ms|seconds?|minutes?|hours?)\b' \
    "$top/$document" | grep -vE '^[0-9]+:\.TH ' || true)
  [ -z "$found" ] || fault "$document carries a date or a measured time: $found"
done

[ "$faults" -eq 0 ] || exit 1
echo "guide: its layout's $names files and $(wc -w <<< "$folders") folders are there; no document carries a" \
  "date or a measured time"

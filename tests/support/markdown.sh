# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The one reader of the documents' Markdown for their checks: a section's
# lines, and the blocks of code. A line that begins with "#" inside a block
# (a comment of shell) is no heading. Sourced. (A table of a document is
# the tables' reader's, scripts/table.sh.)

# The lines of the section whose heading line is given ("## CI"), up to
# the next heading of any level.
markdown_section() {
  awk -v heading="$2" '
    /^```/ { fenced = !fenced }
    !fenced && /^#+ / { inside = ($0 == heading); next }
    inside' "$1"
}

# The blocks of code of a language ("sh"; "" for those that name none),
# each into a file of its own, FOLDER/N, numbered in the document's order
# from 1; prints how many.
markdown_blocks() {
  mkdir -p "$3"
  awk -v language="$2" -v folder="$3" '
    /^```/ {
      if (fenced) { fenced = 0; if (file != "") close(file); file = "" }
      else { fenced = 1; if (substr($0, 4) == language) { file = folder "/" ++count; printf "" > file } }
      next
    }
    fenced && file != "" { print > file }
    END { print count + 0 }' "$1"
}

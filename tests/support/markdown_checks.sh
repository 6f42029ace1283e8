#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The documents' Markdown reader (markdown.sh) on a small document: a
# section ends at the next heading and not at a shell comment inside a
# block; the blocks of a language, and those of none, come out whole, each
# in a file of its own, in the document's order.
# Usage: bash tests/support/markdown_checks.sh
set -euo pipefail
source "$(dirname "$0")/markdown.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
faults=()
fault() {
  faults+=("$*")
}

cat >"$work/doc.md" <<'EOF_DOC'
# Title

## First

Words.

```sh
# a comment of shell, no heading
echo one
```

```
plain one
```

### Under first

```sh
echo two
```

## Second

```
plain two
```
EOF_DOC

got=$(markdown_section "$work/doc.md" "## First")
wanted=$'\nWords.\n\n```sh\n# a comment of shell, no heading\necho one\n```\n\n```\nplain one\n```'
[ "$got" = "$wanted" ] || fault "the section \"## First\": [$got], not [$wanted]"
got=$(markdown_section "$work/doc.md" "## Third")
[ -z "$got" ] || fault "a section that the document lacks: [$got]"

count=$(markdown_blocks "$work/doc.md" sh "$work/sh")
[ "$count" = 2 ] || fault "the blocks of sh: $count, not 2"
[ "$(cat "$work/sh/1" 2>&1)" = $'# a comment of shell, no heading\necho one' ] ||
  fault "the first block of sh: [$(cat "$work/sh/1" 2>&1)]"
[ "$(cat "$work/sh/2" 2>&1)" = "echo two" ] || fault "the second block of sh: [$(cat "$work/sh/2" 2>&1)]"
count=$(markdown_blocks "$work/doc.md" "" "$work/plain")
[ "$count" = 2 ] || fault "the blocks without a language: $count, not 2"
[ "$(cat "$work/plain/1" "$work/plain/2" 2>&1)" = $'plain one\nplain two' ] ||
  fault "the blocks without a language: [$(cat "$work/plain/"* 2>&1)]"
count=$(markdown_blocks "$work/doc.md" c "$work/c")
[ "$count" = 0 ] || fault "the blocks of c, which the document has none of: $count"

if [ ${#faults[@]} -gt 0 ]; then
  printf 'markdown: %s\n' "${faults[@]}"
  exit 1
fi
echo "markdown: a section to its next heading and past a comment of shell; the blocks of a language and of none"

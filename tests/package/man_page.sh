#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The manual page renders without a single warning, fits 80 columns and has
# its sections.
# Usage: man_page.sh path/to/quabel.1
set -euo pipefail
page=$1
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns:"; echo "$warnings"; exit 1
fi
# Rendered for an 80-column terminal, no line is wider.
wide=$(groff -man -Tascii -rLL=80n -P-cbou "$page" 2>/dev/null | awk 'length($0) > 80')
if [ -n "$wide" ]; then
  echo "lines wider than 80 columns:"; echo "$wide"; exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS; do
  grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}$" "$page" || { echo "no section $section"; exit 1; }
done
echo "man page: renders cleanly within 80 columns, all sections present"

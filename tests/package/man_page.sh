#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The manual page renders without a single warning and has its sections.
# Usage: man_page.sh path/to/quabel.1
set -euo pipefail
page=$1
warnings=$(groff -man -ww -z "$page" 2>&1)
if [ -n "$warnings" ]; then
  echo "groff warns:"; echo "$warnings"; exit 1
fi
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" DIAGNOSTICS; do
  grep -q "^\.SH \"\{0,1\}$section\"\{0,1\}$" "$page" || { echo "no section $section"; exit 1; }
done
echo "man page: renders cleanly, all sections present"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The manual page's caveat on a division by zero names exactly the
# processors of the quirk division_gives_a_number, by the same names (uname
# -m's), in the table's order; each processor's build holds the quirk to
# what its division does (FaultHandler.IntegerDivisionByZero).
# Usage: division_caveat.sh manual-page quirks-table
set -euo pipefail
page=$1 quirks=$2
# The caveat: the paragraph of CAVEATS that says so, its lines joined.
caveat=$(sed -n '/^\.SH CAVEATS/,/^\.SH /p' "$page" | sed '1d;$d' | tr '\n' ' ' | sed 's/\.PP /\n/g' |
  grep 'a division by zero gives some number' || true)
[ -n "$caveat" ] || { echo "$page: CAVEATS has no paragraph on a division by zero that gives some number"; exit 1; }
source "$(dirname "$0")/../../scripts/table.sh"
listed=$(table "$quirks" quirk=division_gives_a_number processors)
read -ra processors <<< "$listed"
[ "${#processors[@]}" -gt 0 ] || { echo "$quirks: no row division_gives_a_number names a processor"; exit 1; }
# The page's list: "names A, B and C, a division".
named=$(sed -n 's/.* names \(.*\), a division by zero gives some number.*/\1/p' <<< "$caveat" |
  sed 's/,\? and /, /; s/, / /g')
[ "$named" = "${processors[*]}" ] || {
  echo "$page: CAVEATS names [$named] where a division by zero gives some number, and $quirks's row" \
    "division_gives_a_number [${processors[*]}]: the two must agree"; exit 1; }
echo "division: CAVEATS names ${processors[*]}, as $quirks does"

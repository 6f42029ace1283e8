#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The manual page's caveat names the processors on which a division by
# zero gives no report, each as uname -m names its machines, which is
# CMake's name for the processor of a build, native or cross: it names this
# build's processor exactly where the fault probe's division, run by the
# build's launcher, ends as if nothing had happened (status 0, nothing on
# standard error).
# Usage: division_caveat.sh launcher fault-probe manual-page processor
set -euo pipefail
launcher=$1 probe=$2 page=$3 processor=$4
# The caveat: the paragraph of CAVEATS that says so, its lines joined.
caveat=$(sed -n '/^\.SH CAVEATS/,/^\.SH /p' "$page" | sed '1d;$d' | tr '\n' ' ' | sed 's/\.PP /\n/g' |
  grep 'a division by zero gives some number' || true)
[ -n "$caveat" ] || { echo "$page: CAVEATS has no paragraph on a division by zero that gives some number"; exit 1; }
status=0
err=$(QUABEL_PROBE=divide "$launcher" "$probe" 2>&1 >/dev/null) || status=$?
[ "$status" -ne 125 ] || { echo "division: the launcher did not run the fault probe: $err"; exit 1; }
named=false
grep -qE "(^|[^a-z0-9_])$processor([^a-z0-9_]|$)" <<< "$caveat" && named=true
if [ "$status" -eq 0 ] && [ -z "$err" ]; then
  $named || { echo "$page: a division by zero gives no report on $processor, which CAVEATS does not name:" \
    "add $processor to its paragraph on a division by zero"; exit 1; }
  echo "division: no report on $processor, as CAVEATS says"
else
  ! $named || { echo "$page: CAVEATS names $processor, where a division by zero ends with status $status" \
    "and [$err]: take it out of its paragraph on a division by zero"; exit 1; }
  echo "division: reported on $processor (status $status), and CAVEATS does not name it"
fi

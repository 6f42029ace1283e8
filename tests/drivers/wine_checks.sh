#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The Windows programs' Wine (wine.sh) runs the Wine it is given with the
# arguments it is given, without the caller's TMPDIR, on which Debian 13's
# Wine aborts, and ends as Wine ended; a stand-in Wine says what it got.
# Usage: bash tests/drivers/wine_checks.sh
set -euo pipefail
wine_sh=$(dirname "$0")/wine.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2016 # the stand-in's own expansions
printf '%s\n' '#!/bin/sh' 'echo "TMPDIR=${TMPDIR-unset} WINEPREFIX=${WINEPREFIX-unset} $*"' 'exit 3' >"$work/wine"
chmod +x "$work/wine"
status=0
said=$(TMPDIR=/tmp WINEPREFIX=/prefix QUABEL_WINE=$work/wine "$wine_sh" program.exe "an argument") || status=$?
wanted="TMPDIR=unset WINEPREFIX=/prefix program.exe an argument"
if [ "$said" != "$wanted" ] || [ "$status" -ne 3 ]; then
  echo "wine: the stand-in Wine got [$said] and ended with $status, not [$wanted] and 3"
  exit 1
fi
echo "wine: runs without TMPDIR, with the rest of the environment, the arguments and Wine's status"

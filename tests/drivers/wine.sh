#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Wine, as every Windows program of the tests and of the release runs: the
# Windows build's emulator (cmake/mingw-w64.cmake), the release's check and
# the Windows runs' drivers call it in Wine's place. It runs Wine without
# TMPDIR: Debian 13's Wine 10 aborts ("free(): invalid pointer", status
# 134) whenever TMPDIR is set, even to /tmp, and the caller's TMPDIR must
# change no verdict. Wine is QUABEL_WINE, else wine or wine64 on the PATH.
# Usage: tests/drivers/wine.sh ARGUMENT...
set -euo pipefail
wine=${QUABEL_WINE:-$(command -v wine || command -v wine64 || true)}
[ -n "$wine" ] || { echo "wine.sh: no wine on this system" >&2; exit 127; }
exec env -u TMPDIR "$wine" "$@"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# cmake --install puts the program and its manual page under the prefix, the
# installed program writes the expected bytes, and the files that the
# install's manifest lists are exactly those it put there.
# Usage: install.sh build-dir expected-output-file [emulator...]
set -euo pipefail
# The file names are sorted in the C locale, whatever the caller's language.
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale
build=$1
expected=$2
shift 2  # what remains runs the target's programs, where the host cannot
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
installed=$(cd "$prefix" && find . -type f | sort | tr '\n' ' ')
[ "$installed" = "./bin/quabel ./share/man/man1/quabel.1 " ] || { echo "installed: $installed"; exit 1; }
"$@" "$prefix/bin/quabel" | cmp - "$expected"
# The manifest that the install writes removes exactly what it put there.
xargs rm < "$build/install_manifest.txt"
left=$(cd "$prefix" && find . -type f)
[ -z "$left" ] || { echo "left after removing the manifest's files: $left"; exit 1; }
echo "install: bin/quabel and share/man/man1/quabel.1; output as expected; the manifest removes both"

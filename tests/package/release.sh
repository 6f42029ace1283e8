#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Checks the release in dist/ as a user and a distributor would: the
# checksums, lintian on the Debian package, the package's program run from
# the extracted package, its dependencies resolved by apt, the static
# executable run with an empty environment and without a loader, the Windows
# executable from the zip run under Wine, and the licensing of the tree.
# Installs the package for real, and removes it again, only in CI.
# Usage: release.sh dist-dir expected-output-file work-dir
set -euo pipefail
dist=$(realpath "$1")
expected=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

(cd "$dist" && sha256sum --check --quiet SHA256SUMS)
echo "release: SHA256SUMS verified"

deb=$(ls "$dist"/quabel_*_amd64.deb)
# Tags go to standard output; standard error has only lintian's own notes,
# such as its advice against running as root.
status=0
tags=$(lintian --pedantic -I -E "$deb" 2>"$work/lintian.err") || status=$?
if [ -n "$tags" ] || [ "$status" -gt 1 ]; then
  echo "lintian (status $status):"; echo "$tags"; cat "$work/lintian.err"; exit 1
fi
echo "release: lintian --pedantic -I -E prints no tag"

dpkg-deb --extract "$deb" "$work/deb"
"$work/deb/usr/bin/quabel" | cmp - "$expected"
apt-get install --simulate --quiet=2 "$deb" >/dev/null
echo "release: the packaged program writes the expected bytes; apt resolves its dependencies"
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && ! dpkg -s quabel >/dev/null 2>&1; then
  trap 'DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quabel >/dev/null 2>&1 || true' EXIT
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null 2>&1
  /usr/bin/quabel | cmp - "$expected"
  echo "release: installed with apt-get in CI, /usr/bin/quabel ran as expected"
fi

tar -xzf "$dist"/quabel-*-linux-x86_64.tar.gz -C "$work"
static=$(ls "$work"/quabel-*-linux-x86_64/quabel)
if readelf --program-headers --dynamic "$static" | grep -E 'INTERP|NEEDED'; then
  echo "the static executable needs a loader or a library"; exit 1
fi
env -i "$static" | cmp - "$expected"
echo "release: the static executable needs no loader and runs with an empty environment"

unzip -q "$dist"/quabel-*-windows-x86_64.zip -d "$work"
exe=$(ls "$work"/quabel-*-windows-x86_64/quabel.exe)
# Wine 10 wants a session's runtime folder, as a desktop has.
mkdir -m 700 "$work/runtime"
export WINEPREFIX=$work/wine XDG_RUNTIME_DIR=$work/runtime WINEDEBUG=-all
wine "$exe" > "$work/windows.out" 2>/dev/null
sed 's/$/\r/' "$expected" | cmp - "$work/windows.out"
echo "release: quabel.exe from the zip writes $(stat -c %s "$work/windows.out") bytes under Wine, as expected"

reuse lint --quiet
echo "release: reuse lint passes"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Builds the Debian package in a build folder, lists it, installs it (with
# apt-get as root, else by extracting it), runs the installed program and
# removes the package again. Usage: debian_package.sh build-dir expected-output-file
set -euo pipefail
build=$1
expected=$(realpath "$2")
cd "$build"
rm -f quabel_*.deb
cpack -G DEB >/dev/null
deb=$(ls quabel_*.deb)
dpkg-deb --info "$deb" | grep -E 'Package|Version|Section|Maintainer|Depends|Description'
contents=$(dpkg-deb --contents "$deb" | awk '$1 ~ /^-/ { print $6 }' | sort | tr '\n' ' ')
[ "$contents" = "./usr/bin/quabel ./usr/share/man/man1/quabel.1 " ] || { echo "package holds: $contents"; exit 1; }
dpkg-deb --field "$deb" Depends | grep -q libc6 || { echo "no shared-library dependencies found"; exit 1; }
if [ "$(id -u)" -eq 0 ] && ! dpkg -s quabel >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
  /usr/bin/quabel | cmp - "$expected"
  DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq quabel >/dev/null
  echo "package: installed with apt-get, /usr/bin/quabel ran as expected, removed"
else
  root=$(mktemp -d)
  dpkg-deb --extract "$deb" "$root"
  "$root/usr/bin/quabel" | cmp - "$expected"
  rm -rf "$root"
  echo "package: extracted, usr/bin/quabel ran as expected"
fi

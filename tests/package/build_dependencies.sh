#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The release installs the package's build dependencies that dpkg finds
# missing, as the installer reads them from dpkg-checkbuilddeps, whose words
# differ from one release of dpkg to the next. A control file that asks for
# two packages no system has, with a version, an alternative and a build
# profile, and for one every system has: the two must be named, alone, and
# in any language.
# Usage: build_dependencies.sh work-dir
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
work=$1
rm -rf "$work"
mkdir -p "$work"
cat >"$work/control" <<'CONTROL'
Source: quabel-check
Build-Depends: quabel-absent-first (>= 1.0) | quabel-absent-other, dpkg,
 quabel-absent-second <!nocheck>

Package: quabel-check
Architecture: any
Description: a control file for the check
CONTROL
want="quabel-absent-first quabel-absent-second"
for language in C.UTF-8 fr_FR.UTF-8; do
  got=$(LC_ALL=$language LANGUAGE=$language unmet_build_dependencies "$work/control")
  if [ "$got" != "$want" ]; then
    echo "build dependencies read as [$got], not [$want], in $language" >&2
    exit 1
  fi
done
echo "the missing build dependencies are read on this dpkg, in English and French"

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Debian's reprotest builds the release's source package again, with its
# quick test suite, under everything it knows how to vary here: the build
# path, the clock (a year ahead, through libfaketime), the umask, the
# language (French, LANGUAGE included), the time zone, the environment,
# HOME, PATH, the kernel's reported version and address-space
# randomisation. Its binary packages must be bit-identical to the
# release's, which stand for the first build. Left out: the file order (it
# needs FUSE), the user (another user, and sudo), the host and domain names
# (a user namespace, which a chroot such as the Debian run's root cannot
# make, or sudo as reprotest 0.7.23 calls it, which Debian 12's sudo
# refuses) and the number of processors (both builds use them all).
# Usage: reproducible.sh dist-dir work-dir
set -euo pipefail
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale
dist=$(realpath "$1")
work=$2
rm -rf "$work"
mkdir -p "$work/release/source-root" "$work/source"
work=$(realpath "$work")
jobs=$(nproc 2>/dev/null || echo 2)

cp "$dist"/quabel_*.deb "$dist"/quabel-dbgsym_*.deb "$work/release/source-root/"
dsc=$(ls "$dist"/quabel_*.dsc)
cp "$dsc" "$dist"/quabel_*.orig.tar.gz "$dist"/quabel_*.debian.tar.xz "$work/source/"
status=0
reprotest --verbosity=1 --no-diffoscope --min-cpus="$jobs" \
  --vary=-fileordering,-user_group,-num_cpus,-domain_host --vary=locales.locale=fr_FR.UTF-8 \
  --vary=time.faketimes=+398days --control-build="$work/release" \
  "$work/source/${dsc##*/}" -- null >"$work/reprotest.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/reprotest.log"
  echo "reprotest: status $status"
  exit 1
fi
tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/reprotest.log")
[ -n "$tests" ] || { cat "$work/reprotest.log"; echo "reprotest: its build ran no test"; exit 1; }
echo "reprotest: the source package, built again in French, a year ahead, elsewhere, passes its $tests tests" \
  "and gives the release's binary packages bit for bit"

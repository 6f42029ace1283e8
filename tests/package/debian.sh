#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Checks the release's Debian packages with Debian's own tools, as a Debian
# maintainer would: lintian on the source package, the binary package and
# its debug symbols; the source package unpacked and built again with noopt,
# nocheck and parallel; hardening-check on the packaged program; the
# package's autopkgtests in a fresh root of this system's release, where a
# package whose program writes one wrong byte must fail them; and piuparts'
# install, remove and purge in another. Needs root (or sudo) and a network.
# Usage: debian.sh dist-dir expected-output-file work-dir
set -euo pipefail
# The tools' words and numbers are read as they print them in the C locale,
# whatever the caller's language.
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale
cd "$(dirname "$0")/../.."
source scripts/packages.sh
source tests/support/debian_root.sh
sudo=$(packages_sudo)
dist=$(realpath "$1")
expected=$(realpath "$2")
work=$3
$sudo rm -rf --one-file-system "$work"
mkdir -p "$work"
work=$(realpath "$work")
testbed=$work/testbed
trap '$sudo rm -rf --one-file-system "$testbed"' EXIT
jobs=$(nproc 2>/dev/null || echo 2)
# The archive that this system's apt uses, or piuparts' own default where
# it names none.
mirror=$(packages_mirror)
release=$(system_codename)
dsc=$(ls "$dist"/quabel_*.dsc)
deb=$(ls "$dist"/quabel_*_"$(dpkg --print-architecture)".deb)
dbgsym=$(ls "$dist"/quabel-dbgsym_*.deb)
began=$(date +%s)
# A line that says what was shown, and in how long.
shown() {
  echo "debian: $* ($(( $(date +%s) - began )) s)"
  began=$(date +%s)
}

# Tags go to standard output; standard error has only lintian's own notes,
# such as its advice against running as root. One package is built on
# every release from Debian 12 on, so the tags that say only that another
# release's tools are older or newer are allowed, each for its reason, and
# no other: a lintian that knows only an older policy than the package
# follows says so; Debian 14's calls redundant what Debian 12 needs (its
# lintian asks for Priority, its dpkg builds as root without
# Rules-Requires-Root: no) and asks for a debhelper compatibility level
# above 13, Debian 12's highest stable one.
status=0
tags=$(lintian --pedantic -I -E --display-experimental "$dsc" "$deb" "$dbgsym" 2>"$work/lintian.err") || status=$?
standards=$(sed -n 's/^Standards-Version: //p' "$dsc")
tags=$(grep -vx -e "W: quabel source: newer-standards-version $standards (current is [0-9.]*)" \
  -e "P: quabel source: redundant-priority-optional-field \[debian/control:[0-9]*\]" \
  -e "P: quabel source: redundant-rules-requires-root-no-field \[debian/control:[0-9]*\]" \
  -e "P: quabel source: package-uses-old-debhelper-compat-version 13" <<< "$tags" || true)
if [ -n "$tags" ] || [ "$status" -gt 1 ]; then
  echo "lintian (status $status):"; echo "$tags"; cat "$work/lintian.err"; exit 1
fi
shown "lintian --pedantic -I -E --display-experimental prints no tag on the source, binary and" \
  "debug-symbol packages ($(lintian --version))"

# The source package, unpacked and built again as DEB_BUILD_OPTIONS asks:
# every compile's last -O is -O0, no test is built or run, make runs the
# jobs asked for, and the debug symbols have their package. The compiles
# are the build's own, as CMake writes them down (its
# CMAKE_EXPORT_COMPILE_COMMANDS, from the environment), whatever name
# debhelper gives the compiler in its log.
dpkg-source --no-check -x "$dsc" "$work/source" >/dev/null
(cd "$work/source" && CMAKE_EXPORT_COMPILE_COMMANDS=ON DEB_BUILD_OPTIONS="noopt nocheck parallel=$jobs" \
  dpkg-buildpackage -b -us -uc) >"$work/noopt.log" 2>&1 || { cat "$work/noopt.log"; exit 1; }
commands=$(ls "$work"/source/obj-*/compile_commands.json) ||
  { echo "noopt: the build wrote no compile_commands.json"; exit 1; }
compiles=$(cmake -DCOMMANDS="$commands" -P tests/package/compile_lines.cmake) ||
  { echo "noopt: no compile in $commands"; exit 1; }
optimised=$(while IFS= read -r line; do
  [ "$(grep -oE '(^| )-O[0-9a-z]*' <<< "$line" | tail -n 1)" = " -O0" ] || echo "$line"
done <<< "$compiles")
[ -z "$optimised" ] || { echo "noopt: compile lines whose last -O is not -O0:"; echo "$optimised"; exit 1; }
! grep -E 'ctest|_test\.cpp' "$work/noopt.log" || { echo "nocheck: tests were built or run"; exit 1; }
grep -qE "make -j$jobs( |$)" "$work/noopt.log" || { echo "parallel=$jobs: make was not given -j$jobs"; exit 1; }
ls "$work"/quabel-dbgsym_*.deb >/dev/null
shown "the source package unpacks and builds with noopt nocheck parallel=$jobs: $(wc -l <<< "$compiles")" \
  "compiles, each last -O0; no test; make -j$jobs; a debug-symbol package"

dpkg-deb --extract "$deb" "$work/deb"
# hardening-check fails on a "no"; where the program gives it nothing to
# look for (no fortifiable call, no frame large enough for stack-clash
# probes) it says "unknown". Control-flow protection is left out: Debian's
# own start files lack it, so no program linked with them has the mark.
# Branch protection is Arm's: a hardening-check that asks it of every
# processor (Debian 13's) is told not to, elsewhere; an older one, which
# does not know the option, fails on it as on any unknown option (status
# 2).
hardening_options=(--nocfprotection)
status=0
hardening-check --nobranchprotection "$work/deb/usr/bin/quabel" >/dev/null 2>&1 || status=$?
if [ "$(uname -m)" != aarch64 ] && [ "$status" -ne 2 ]; then
  hardening_options+=(--nobranchprotection)
fi
hardening=$(hardening-check "${hardening_options[@]}" "$work/deb/usr/bin/quabel") ||
  { echo "$hardening"; exit 1; }
verdicts=$(sed -n 's/^ \([^:]*\): \([a-z]*\).*/\1: \2;/p' <<< "$hardening" | tr '\n' ' ')
echo "debian: hardening-check ${hardening_options[*]}: ${verdicts% }"

# A fresh root of this system's release, for autopkgtest and piuparts: its
# devices are made with mknod, and piuparts mounts the root's /proc, which
# root may not do in a container as Docker and Podman make one by default
# (no CAP_MKNOD, no CAP_SYS_ADMIN). Where root's capabilities (CapEff of
# /proc/PID/status) lack either, those checks are skips that name them.
capabilities=$($sudo sed -n 's/^CapEff:[[:space:]]*//p' /proc/self/status)
lacking=""
for capability in CAP_SYS_ADMIN:21 CAP_MKNOD:27; do
  (( 0x$capabilities >> ${capability#*:} & 1 )) || lacking+="${lacking:+ and }${capability%:*}"
done
if [ -n "$lacking" ]; then
  for check in "autopkgtest in a fresh $release root" "autopkgtest of a package whose program writes one wrong byte" \
      "piuparts in a fresh $release root"; do
    echo "skipped: $check: root has no $lacking here (a container's default), which a fresh root needs"
  done
  exit 0
fi
debian_root "$release" "$work/base.tar.gz"
shown "a fresh $release root made with mmdebstrap"

# autopkgtest's chroot runner, in an unpacked copy of the root: the host is
# left alone, and no user namespace is needed.
$sudo mkdir "$testbed"
$sudo tar -xzf "$work/base.tar.gz" -C "$testbed"
$sudo cp /etc/resolv.conf "$testbed/etc/resolv.conf"
$sudo chroot "$testbed" apt-get update -qq
dpkg-source --no-check -x "$dsc" "$work/tests" >/dev/null
run_autopkgtest() {
  local log=$1
  shift
  local status=0
  $sudo autopkgtest "$work/tests/" "$@" -- chroot "$testbed" >"$work/$log" 2>&1 || status=$?
  $sudo chroot "$testbed" dpkg --purge quabel >/dev/null 2>&1 || true
  return "$status"
}
run_autopkgtest autopkgtest.log "$deb" || { cat "$work/autopkgtest.log"; exit 1; }
grep -qx 'installed-program *PASS' "$work/autopkgtest.log" ||
  { cat "$work/autopkgtest.log"; echo "autopkgtest: installed-program did not pass"; exit 1; }
shown "autopkgtest passes in a fresh $release root"

# The same package but for one byte of the program's text: the first
# letter of the first line in the other case. autopkgtest says a test
# failed (status 4), and which check.
dpkg-deb -R "$deb" "$work/broken"
program=$work/broken/usr/bin/quabel
text=$(head -c 24 "$expected")
offset=$(grep -obUaF -m 1 -- "$text" "$program" | head -n 1 | cut -d: -f1 || true)
[ -n "$offset" ] || { echo "the program does not hold [$text]"; exit 1; }
printf '%s' "${text:0:1}" | tr 'A-Za-z' 'a-zA-Z' | dd of="$program" bs=1 seek="$offset" conv=notrunc status=none
dpkg-deb --root-owner-group -b "$work/broken" "$work/quabel_broken.deb" >/dev/null
status=0
run_autopkgtest autopkgtest-broken.log "$work/quabel_broken.deb" || status=$?
if [ "$status" -ne 4 ] || ! grep -q 'installed-program: a normal run: not the expected output' \
  "$work/autopkgtest-broken.log"; then
  echo "autopkgtest on a package whose program writes one wrong byte: status $status"
  cat "$work/autopkgtest-broken.log"; exit 1
fi
shown "autopkgtest fails a package whose program writes one wrong byte"

# No earlier version is in the archive, so there is no upgrade to test.
piuparts_mirror=()
[ -z "$mirror" ] || piuparts_mirror=(--mirror="$mirror")
$sudo piuparts --basetgz="$work/base.tar.gz" --distribution="$release" "${piuparts_mirror[@]}" --no-upgrade-test \
  "$deb" >"$work/piuparts.log" 2>&1 || { cat "$work/piuparts.log"; exit 1; }
shown "piuparts installs, removes and purges the package in a fresh $release root"

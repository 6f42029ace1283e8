#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Checks the release in dist/ as a user and a distributor would: the
# checksums, the Debian package's program run from the extracted package,
# its dependencies resolved by apt, each processor's
# static executable run with an empty environment and without a loader
# by the launcher of a build for its processor, as that build's tests run
# their programs (here, in a guest under Debian's kernel for it, or under
# qemu-user), on a full device and
# with its output cut by a file-size limit, the x86-64 one's instructions
# counted and more cuts made, the Windows
# executable from the zip run under Wine. Debian's own tools check the
# Debian packages in debian.sh.
# Installs the package for real, and removes it again, only in CI.
# Usage: release.sh dist-dir expected-output-file work-dir build-dir...
# (the builds with tests whose launchers run the static programs: for each,
# the first whose runner.txt names its processor)
set -euo pipefail
# Tools' words are read as they print them in the C locale.
source "$(dirname "$0")/../../scripts/c_locale.sh"
c_locale
source "$(dirname "$0")/../../scripts/packages.sh"
source "$(dirname "$0")/../../scripts/processors.sh"
source "$(dirname "$0")/../support/report_form.sh"
source "$(dirname "$0")/../support/program_checks.sh"
dist=$(realpath "$1")
expected=$(realpath "$2")
work=$3
builds=("${@:4}")
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")

(cd "$dist" && sha256sum --check --quiet SHA256SUMS)
echo "release: SHA256SUMS verified"

# The README's static program, built from the release's source archive by
# its build line and stripped by its strip line, is the release's, byte
# for byte.
readme=$(dirname "$0")/../../README.md
static_build=$(grep -m 1 -E '^cmake -S \. -B [^ ]+ -DCMAKE_TOOLCHAIN_FILE=cmake/[a-z0-9_]+-musl\.cmake ' "$readme" ||
  true)
static_strip=$(grep -m 1 -E '^[a-z0-9_]+-linux-[a-z]+-strip .* -o quabel [^ ]+$' "$readme" || true)
[ -n "$static_build" ] && [ -n "$static_strip" ] ||
  { echo "release: the README gives no static program's build line and strip line"; exit 1; }
static_processor=$(sed -E 's/.*cmake\/([a-z0-9_]+)-musl\.cmake.*/\1/' <<< "$static_build")
static_archive=$(ls "$dist"/quabel-*-linux-"$static_processor".tar.gz 2>/dev/null || true)
if [ -z "$static_archive" ]; then
  echo "skipped: the README's static program: this release has no static program for $static_processor"
else
  mkdir "$work/readme"
  tar -xzf "$(ls "$dist"/quabel-[0-9]*.[0-9].tar.gz)" -C "$work/readme"
  tar -xzf "$static_archive" -C "$work/readme"
  source_folder=$(ls -d "$work"/readme/quabel-[0-9]*.[0-9])
  (cd "$source_folder" && bash -c "$static_build" >"$work/readme.log" 2>&1 && bash -c "$static_strip") ||
    { cat "$work/readme.log"; echo "release: the README's static program does not build as it says"; exit 1; }
  cmp "$source_folder/quabel" "$work"/readme/quabel-*-linux-"$static_processor"/quabel ||
    { echo "release: the README's static program, stripped as it says, is not the release's"; exit 1; }
  echo "release: the README's static program for $static_processor, stripped as it says, is the release's"
fi

deb=$(ls "$dist"/quabel_*_"$(dpkg --print-architecture)".deb)
dpkg-deb --extract "$deb" "$work/deb"
"$work/deb/usr/bin/quabel" >"$work/deb.out"
cmp "$work/deb.out" "$expected" || { echo "release: the packaged program does not write the expected bytes"; exit 1; }
apt-get install --simulate --quiet=2 "$deb" >/dev/null
echo "release: the packaged program writes the expected bytes; apt resolves its dependencies"
# What the check leaves on its way out, whether it passes or fails: the
# package it installed, a guest it booted.
installed=false launcher=""
leave() {
  local status=$?
  [ -z "$launcher" ] || "$launcher" --stop >/dev/null 2>&1 || true
  ! $installed || packages_quietly "release: apt-get remove quabel failed: the package is left installed" \
    packages_apt remove -y -qq quabel || exit 1
  exit "$status"
}
trap leave EXIT
if [ "${CI:-}" = true ] && [ "$(id -u)" -eq 0 ] && ! dpkg -s quabel >/dev/null 2>&1; then
  # Removed again on the way out where it is installed, in part or whole.
  if ! packages_quietly "release: apt-get install of the package failed" packages_apt install -y -qq "$deb"; then
    ! dpkg -s quabel >/dev/null 2>&1 || installed=true
    exit 1
  fi
  installed=true
  /usr/bin/quabel >"$work/installed.out"
  cmp "$work/installed.out" "$expected" ||
    { echo "release: the program installed with apt-get does not write the expected bytes"; exit 1; }
  echo "release: installed with apt-get in CI, /usr/bin/quabel ran as expected"
fi

# The static program being checked ($static), run with an empty
# environment by $launcher, with a file-size limit where the first
# arguments are --file-size-limit BYTES. The checks that it is given are
# the installed program's (program_checks.sh).
program_run() {
  env -i "$launcher" "$@" "$static"
}
# shellcheck disable=SC2034 # program_expected and program_work are read by program_checks.sh
program_expected=$expected program_work=$work
# A check of the static program that must pass, else the check fails,
# naming the processor.
static_check() {
  local said
  said=$("$@") || { echo "$processor: $said"; exit 1; }
}

# The launcher of the first build given for $processor, brought up, and
# what runs its programs, as its runner.txt says; a guest that the one
# before brought up (for $launched) is powered off, and fails the check
# where it died.
runner="" launched=""
take_launcher() {
  local build
  stop_launcher
  for build in "${builds[@]}"; do
    [ "$(build_runner "$build" processor)" = "$processor" ] || continue
    launcher=$build/launch launched=$processor
    runner=$(build_runner "$build")
    "$launcher" --start >"$work/launch-$processor.log" 2>&1 ||
      { cat "$work/launch-$processor.log"; echo "$processor: its build's launcher cannot run its programs"; exit 1; }
    return 0
  done
  echo "$processor: no build given runs its programs (given: ${builds[*]})"
  exit 1
}
stop_launcher() {
  [ -n "$launcher" ] || return 0
  local stopping=$launcher
  launcher=""
  "$stopping" --stop || { echo "$launched: what ran its programs died"; exit 1; }
}
inside_second=$(program_halfway_through_line 2)

# The static programs that the release must have: one for each musl
# toolchain file, but for those whose musl or compiler is neither here nor
# in this system's archive, each a skip with the reason; as the installer
# reads the lines of "tool package" that the processors give it.
wanted=()
for processor in $(static_processors); do
  absent=""
  while read -r tool package; do
    packages_tool_present "$tool" && continue
    status=0
    packages_known "$package" || status=$?
    [ "$status" -lt 2 ] || { echo "release: whether the archive has $package cannot be known"; exit 1; }
    [ "$status" -eq 0 ] || absent+=" $package"
  done <<< "$(musl_packages "$processor")"
  if [ -n "$absent" ]; then
    echo "skipped: no static program for $processor: this system's archive has no$absent"
  else
    wanted+=("$processor")
  fi
done
for processor in "${wanted[@]}"; do
  compgen -G "$dist/quabel-*-linux-$processor.tar.gz" >/dev/null ||
    { echo "release: no static program for $processor, whose musl and compiler this system's archive has"; exit 1; }
done
archives=$(cd "$dist" && compgen -G "quabel-*-linux-*.tar.gz" || true)
[ "$(wc -w <<< "$archives")" -eq ${#wanted[@]} ] ||
  { echo "release: static programs [$(tr '\n' ' ' <<< "$archives")], for [${wanted[*]}] alone"; exit 1; }

processors=()
for archive in "$dist"/quabel-*-linux-*.tar.gz; do
  tar -xzf "$archive" -C "$work"
  folder=${archive##*/}
  folder=${folder%.tar.gz}
  processor=${folder##*-linux-}
  static=$work/$folder/quabel
  headers=$(readelf --program-headers --dynamic "$static") ||
    { echo "$processor: readelf cannot read its static program"; exit 1; }
  if grep -E 'INTERP|NEEDED' <<< "$headers"; then
    echo "the static executable for $processor needs a loader or a library"; exit 1
  fi
  take_launcher
  static_check program_check_normal
  static_check program_check_full
  static_check program_check_cut "$inside_second"
  processors+=("$processor ($runner)")
done
stop_launcher
runners=$(printf '%s, ' "${processors[@]}")
echo "release: the static executables need no loader, run with an empty environment, and report a full" \
  "device and a cut at $inside_second bytes, inside the second line: ${runners%, }"

# The x86-64 one's C library is musl, whose start-up is short: a whole run in
# at most 8,000 instructions.
static=$(ls "$work"/quabel-*-linux-x86_64/quabel)
processor=x86_64
take_launcher
# The count is the profile's own summary line, which callgrind's file
# format defines, not its words on standard error.
counted=$(valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$static" 2>&1 >/dev/null) ||
  { echo "callgrind failed on the x86-64 static executable:"; echo "$counted"; exit 1; }
instructions=$(sed -n 's/^summary: \([0-9]*\)$/\1/p' "$work/callgrind.out")
[ -n "$instructions" ] || { echo "callgrind counted no instructions:"; echo "$counted"; exit 1; }
[ "$instructions" -le 8000 ] || { echo "the static executable takes $instructions instructions"; exit 1; }
static_check program_check_cut "$(program_end_of_line 3)"
static_check program_check_cut "$(program_halfway_through_line 4)"
stop_launcher
echo "release: the x86-64 static executable runs in $instructions instructions, and gives the right report under" \
  "file-size limits at the end of the third line ($(program_end_of_line 3) bytes) and inside the fourth" \
  "($(program_halfway_through_line 4)) too"

unzip -q "$dist"/quabel-*-windows-x86_64.zip -d "$work"
exe=$(ls "$work"/quabel-*-windows-x86_64/quabel.exe)
if ! command -v wine >/dev/null 2>&1; then
  echo "skipped: quabel.exe under Wine: no wine on this system"
  exit 0
fi
# Wine 10 wants a session's runtime folder, as a desktop has. Wine's own
# notes on standard error (a prefix made) are shown only where the run fails.
mkdir -m 700 "$work/runtime"
export WINEPREFIX=$work/wine XDG_RUNTIME_DIR=$work/runtime WINEDEBUG=-all
status=0
"$(dirname "$0")/../drivers/wine.sh" "$exe" > "$work/windows.out" 2> "$work/windows.err" || status=$?
[ "$status" -eq 0 ] ||
  { cat "$work/windows.err"; echo "release: quabel.exe under Wine ended with status $status"; exit 1; }
sed 's/$/\r/' "$expected" | cmp - "$work/windows.out" ||
  { echo "release: quabel.exe under Wine does not write the expected bytes"; exit 1; }
echo "release: quabel.exe from the zip writes $(stat -c %s "$work/windows.out") bytes under Wine, as expected"

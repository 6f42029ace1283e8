#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The presets and the toolchain files agree, as CMakePresets.json gives
# them (scripts/presets.cmake reads it as JSON): each processor's toolchain
# file (cmake/PROCESSOR.cmake, including linux-cross.cmake) has a configure
# preset of its name; every configure preset has its build and test
# presets; the toolchain file that a preset names is there, and a
# processor's presets name its own; a preset that builds its programs for
# musl is named musl-PROCESSOR, after their toolchain file
# cmake/PROCESSOR-musl.cmake, which is there; the guide's table of
# processors names each processor once, by its preset, and names no other
# (its column CI is releases.sh's); each kernel that a toolchain file names
# has its row in cmake/kernels.txt. It installs nothing, and the quick test runs it. With
# --kernels, it also runs scripts/kernels.sh, which may install the
# kernels' tools: the full test runs it so first, so that a processor added
# without its presets fails at once.
# Usage: bash tests/package/presets.sh [--kernels]
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
source scripts/processors.sh
configure=$(presets configure)
processors=$(cross_processors)
tab=$'\t'
build=$(presets build fields)
test=$(presets test fields)
faults=()
for processor in $(cross_processors); do
  grep -qxF "$processor" <<< "$configure" || faults+=("cmake/$processor.cmake: no configure preset $processor")
done
[ -n "$configure" ] || faults+=("CMakePresets.json: no configure preset")
# Each configure preset with its toolchain files, as it inherits them.
while IFS=$'\t' read -r preset toolchain musl; do
  grep -qxF "$preset$tab$preset" <<< "$build" || faults+=("$preset: no build preset of that name for it")
  grep -qxF "$preset$tab$preset" <<< "$test" || faults+=("$preset: no test preset of that name for it")
  [ "$toolchain" = - ] || [ -f "$toolchain" ] || faults+=("$preset: no toolchain file $toolchain")
  # A processor's presets, its own and its musl one, name its toolchain file.
  processor=${preset#musl-}
  if grep -qxF "$processor" <<< "$processors" && [ "$toolchain" != "$PWD/cmake/$processor.cmake" ]; then
    faults+=("$preset: its toolchain file is to be cmake/$processor.cmake; it names [$toolchain]")
  fi
  if [[ "$preset" == musl-* ]]; then
    wanted=${preset#musl-}-musl.cmake
    [ "$musl" = "$wanted" ] && [ -f "cmake/$wanted" ] ||
      faults+=("$preset: its programs' toolchain file is to be cmake/$wanted, which is there; it names [$musl]")
  elif [ "$musl" != - ]; then
    faults+=("$preset: it builds its programs for musl, and is not named musl-PROCESSOR")
  fi
done <<< "$(presets configure fields)"
# Each kernel that a toolchain file names has its row; with --kernels, the
# kernels' script, run as the configure tells a maintainer to run it, ends
# and names its folder last where each kernel is unpacked already (nothing
# to fetch; it installs the kernels' tools first where they are missing).
kernels=""
for processor in $(cross_processors); do
  kernel=$(processor_kernel "$processor")
  [ -n "$kernel" ] || continue
  kernels+=" $kernel"
  kernel_field "$kernel" package > /dev/null ||
    faults+=("cmake/$processor.cmake: it names the kernel $kernel, which has no row in cmake/kernels.txt")
done
[ -n "$kernels" ] || faults+=("no toolchain file names a kernel")
if [ "${1:-}" = --kernels ]; then
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  for kernel in $(tr ' ' '\n' <<< "$kernels" | sort -u); do
    mkdir "$unpacked/$kernel"
  done
  mapfile -t processors_named < <(cross_processors)
  said=$(QUABEL_KERNELS=$unpacked timeout 60 bash scripts/kernels.sh "${processors_named[@]}" 2>&1) &&
    [ "$(tail -n 1 <<< "$said")" = "$unpacked" ] ||
    faults+=("bash scripts/kernels.sh, with its kernels unpacked, said [$said] (status $?)")
fi
# The guide's table of processors: each row's preset a processor's; its
# column CI is releases.sh's.
guide=doc/maintaining.md
listed=$(processors_table)
[ -n "$listed" ] || faults+=("$guide: no table of processors with a preset column")
for processor in $(cross_processors); do
  times=$(grep -c "^$processor " <<< "$listed" || true)
  [ "$times" -eq 1 ] || faults+=("$guide: the table of processors names $processor $times times")
done
while read -r name _; do
  [ -n "$name" ] || continue
  [ -f "cmake/$name.cmake" ] && grep -q '/linux-cross\.cmake)$' "cmake/$name.cmake" ||
    faults+=("$guide: the table of processors names $name, which has no toolchain file of a processor")
done <<< "$listed"
if [ ${#faults[@]} -gt 0 ]; then
  printf 'presets: %s\n' "${faults[@]}"
  exit 1
fi
echo "presets: $(wc -l <<< "$configure") configure presets, each with its build and test presets and its" \
  "toolchain files; $(cross_processors | wc -l) processors' toolchain files, each with its presets and its row" \
  "in the guide's table"

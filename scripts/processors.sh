# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The processors, each written once, in its toolchain files in cmake/: each
# has PROCESSOR.cmake (its GNU triplet, qemu-user's name for it where
# qemu-user has it, Debian's kernel for it where there is one, including
# linux-cross.cmake, with a preset of the same name), and one with a static
# release program has PROCESSOR-musl.cmake (musl's folder and the GNU
# triplet of the compiler). Everything else about a processor is derived
# here: Debian's name for its architecture (dpkg-architecture's, from the
# triplet) and the packages of its compiler and musl (its C library comes
# with its compiler). Who runs its programs, the configure of its build
# chooses (cmake/runner.cmake).
# Sourced.

processors_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/kernels.sh"

# A setting of a toolchain file, cmake/FILE.cmake: the value of
# set(NAME value), without quotes.
toolchain_setting() {
  sed -n "s/^set($2 \"\{0,1\}\([^\")]*\)\"\{0,1\})$/\1/p" "$processors_folder/$1.cmake"
}

# The processors of other Linux systems, by their presets' names.
cross_processors() {
  local file
  for file in "$processors_folder"/*.cmake; do
    grep -q '/linux-cross\.cmake)$' "$file" && basename "$file" .cmake
  done
  return 0
}

# Whether a processor's stage runs here: every one does, unless
# QUABEL_PROCESSORS names those that do (CI divides them between two runs).
processor_selected() {
  [ -z "${QUABEL_PROCESSORS+named}" ] || [[ " $QUABEL_PROCESSORS " == *" $1 "* ]]
}

# Every name that QUABEL_PROCESSORS gives is a processor's; the first that
# is not is named, and the caller stops before anything is installed or
# built.
processors_named_exist() {
  local name known
  known=$(cross_processors | tr '\n' ' ')
  for name in ${QUABEL_PROCESSORS:-}; do
    [[ " $known" == *" $name "* ]] ||
      { echo "QUABEL_PROCESSORS names $name, which is no processor of cmake/ (they are: ${known% })" >&2; return 1; }
  done
}

# The guide's table of processors, a row a line: its preset and the
# release on which CI tests the processor, by its codename
# (scripts/releases.txt; "-" where the row names none: its column "CI"
# begins "Debian N"). The table is the guide's, for people, and it is where
# CI's choice of a release for each processor is made, with the reason;
# what the processor is (its kernel among it) is its toolchain file's.
processors_guide=$processors_folder/../doc/maintaining.md
processors_table() {
  local rows preset ci
  rows=$(table "$processors_guide#processor" preset CI) || return
  while IFS=$'\t' read -r preset ci; do
    [[ "$preset" =~ ^\`([^\`]*)\`$ ]] || continue
    preset=${BASH_REMATCH[1]}
    [[ "$ci" =~ ^Debian\ ([0-9]+) ]] && ci=${BASH_REMATCH[1]} || ci=-
    echo "$preset $(release_field release "$ci" version)"
  done <<< "$rows"
}

# The presets of a kind (configure, build, test) that are not hidden, a
# line each, read from CMakePresets.json (scripts/presets.cmake): with
# "fields", every field that the reader gives; else the name alone.
presets() {
  local lines
  lines=$(cmake -DKIND="$1" -P "$processors_folder/../scripts/presets.cmake") || return
  if [ "${2:-}" = fields ]; then
    echo "$lines"
  else
    cut -f1 <<< "$lines"
  fi
}

# Whether a processor has a musl preset, musl-PROCESSOR, among the
# configure presets given second: its suite runs with the processor's
# stages, where QUABEL_PROCESSORS names it (the machine's own processor's
# wherever the test command runs).
processor_has_musl_preset() {
  grep -qxF "musl-$1" <<< "$2"
}

# The kernels (scripts/kernels.sh) that the suites and the release check
# run here boot, each once: those of the processors whose stages (their
# musl presets' among them) run here, and of the static programs'
# processors whose musl is here (installed before: a static program is
# built where it is).
kernels_used() {
  local processor statics
  statics=$(static_processors)
  for processor in $(cross_processors); do
    processor_selected "$processor" ||
      { grep -qxF "$processor" <<< "$statics" && [ -e "$(musl_library "$processor")" ]; } || continue
    toolchain_setting "$processor" QUABEL_KERNEL
  done | sort -u
}

# Who the configure of a build with tests chose to run its programs
# (cmake/runner.cmake writes it into the build's runner.txt): "this
# machine", "kernel NAME", "qemu-user PROGRAM" or "none"; with "why" second,
# the reason it is not the kind before; with "processor", the processor
# whose programs the build makes.
build_runner() {
  [ -f "$1/runner.txt" ] || { echo "processors: $1 has no runner.txt: its configure chose no runner" >&2; return 1; }
  sed -n "s/^${2:-runner}: //p" "$1/runner.txt"
}

# The processors of the static release programs.
static_processors() {
  local file
  for file in "$processors_folder"/*-musl.cmake; do
    basename "$file" -musl.cmake
  done
}

# Debian's name for the architecture of a GNU triplet: arm64 for
# aarch64-linux-gnu. dpkg-architecture says why where it knows none. It
# reads the triplet alone (-f), not the DEB_HOST_* that a package's build
# sets in the environment of its tests.
debian_architecture() {
  dpkg-architecture -f -t "$1" -q DEB_HOST_ARCH ||
    { echo "processors: no Debian architecture for the GNU triplet $1" >&2; return 1; }
}

# For the installer, lines of "tool package": the cross compilers (Debian's
# g++-TRIPLET, with its underscores as hyphens) of the processors whose
# stages run here, qemu-user, the qemu-system of each kernel used that is
# unpacked (scripts/kernels.sh: fetched before) and the firmware that
# starts it, and the sources of GoogleTest, which their suites build.
cross_packages() {
  local processor triplet qemu kernel
  for processor in $(cross_processors); do
    processor_selected "$processor" || continue
    qemu=$(toolchain_setting "$processor" QUABEL_QEMU_NAME)
    triplet=$(toolchain_setting "$processor" QUABEL_TRIPLET)
    compiler_line "$triplet"
    [ -z "$qemu" ] || echo "$qemu qemu-user"
  done
  for kernel in $(kernels_used); do
    [ -d "$(kernels_folder)/$kernel" ] || continue
    echo "$(kernel_field "$kernel" qemu_system) $(kernel_field "$kernel" qemu_package)"
    [ "$(kernel_field "$kernel" firmware)" = - ] || kernel_field "$kernel" firmware
  done
  echo "/usr/src/googletest/CMakeLists.txt googletest"
}

# The same for musl toolchain files, named without -musl: each one's musl,
# of its processor's architecture, and its compiler. musl_compilers names
# only those of the processors whose musl is here: installed after the
# musl, it leaves out a compiler that no static program would use.
# musl_packages names both, whatever is here: what a static program needs.
musl_libraries() {
  local processor architecture
  for processor in "$@"; do
    architecture=$(debian_architecture "$(toolchain_setting "$processor-musl" QUABEL_TRIPLET)") || return 1
    echo "$(musl_library "$processor") musl-dev:$architecture"
  done
}
musl_compilers() {
  local processor
  for processor in "$@"; do
    [ ! -e "$(musl_library "$processor")" ] || musl_compiler "$processor"
  done
}
# Installs what the static programs need, for the test command and the
# release alike: musl of each processor that has a musl toolchain file,
# then the compilers of those whose musl the archive had.
install_static_needs() {
  local statics lines
  mapfile -t statics < <(static_processors)
  lines=$(musl_libraries "${statics[@]}")
  install_lines "musl for the static programs" <<< "$lines"
  lines=$(musl_compilers "${statics[@]}")
  install_lines "the static programs' compilers" <<< "$lines"
}
musl_packages() {
  local processor
  for processor in "$@"; do
    musl_libraries "$processor" || return 1
    musl_compiler "$processor"
  done
}
musl_library() {
  echo "/usr/lib/$(toolchain_setting "$1-musl" QUABEL_MUSL_TRIPLET)/libc.a"
}
musl_compiler() {
  compiler_line "$(toolchain_setting "$1-musl" QUABEL_TRIPLET)"
}

# The compiler of a GNU triplet, as the installer's line "tool package":
# Debian's package of a cross compiler is named after the triplet, with
# its "_" as "-".
compiler_line() {
  echo "$1-g++ g++-${1//_/-}"
}

# Run, not sourced: bash scripts/processors.sh --compiler TRIPLET prints
# that line, which a toolchain file reads (cmake/cross_compiler.cmake).
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  [ "${1:-}" = --compiler ] && [ $# -eq 2 ] ||
    { echo "processors: usage: bash scripts/processors.sh --compiler TRIPLET" >&2; exit 2; }
  compiler_line "$2"
fi

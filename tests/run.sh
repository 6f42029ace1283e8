#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Builds the program and runs every test: the g++ release build, in French
# and again after ulimit -s 8192, the same with the oldest GCC and the
# newest clang that build it, the coverage of the program's code by the
# tests, the source checks (tests/package/source_checks.sh, then the
# installer and the kernels' script against their stand-ins), the release
# and its checks, Debian's own tools on its packages, clang, the
# sanitizers, the programs built on musl, the Windows build under Wine, and
# the builds for every other Linux processor that Debian builds for (each
# toolchain file of cmake/ that includes linux-cross.cmake), its programs
# run as the configure of its build chooses (cmake/runner.cmake). The
# mutation run and the benchmark are not among them: each takes a command
# of its own.
# Installs with apt-get what is missing. Prints a line for each stage with
# its time, and last a line that counts every test and check, then one
# that names each stage that failed: a stage that fails ends alone, and
# the run goes on to the next (in_stage).
# QUABEL_PROCESSORS, where it is set, names the processors whose stages run
# here; every other is a skip, left to another run (CI divides them between
# its runs), and one that it names and this system cannot test fails the
# run. QUABEL_STAGES, where it is set, names likewise the stages of this
# machine's own processor that run here, of those that native_stages lists
# below; the quick test in French runs always.
# Usage: bash tests/run.sh [--install-only]
set -Eeuo pipefail
cd "$(dirname "$0")/.."

cores=$(nproc 2>/dev/null || echo 2)
begun=$(date +%s)

# Each processor's toolchain file has its presets, and each preset's
# toolchain files are there, before anything is installed or built: a
# processor added without its presets fails here, not half an hour in; so
# does a processor that QUABEL_PROCESSORS names and that does not exist.
bash tests/package/presets.sh --kernels
source scripts/packages.sh
source scripts/processors.sh
processors_named_exist
# The stages that QUABEL_STAGES may name, in the order in which they run.
native_stages="stack-limit gcc-oldest clang-newest coverage source-checks release clang asan musl mingw"
for name in ${QUABEL_STAGES:-}; do
  [[ " $native_stages " == *" $name "* ]] ||
    { echo "QUABEL_STAGES names $name, which is no stage of the test command (they are: $native_stages)" >&2
      exit 1; }
done
# Whether QUABEL_STAGES lets one of those stages run here.
stage_named() {
  [ -z "${QUABEL_STAGES+named}" ] || [[ " $QUABEL_STAGES " == *" $1 "* ]]
}

# What the stages need, in groups installed one after the other (their
# packages in scripts/package_groups.txt); the processors' compilers, musl
# and qemu-user follow from their toolchain files (scripts/processors.sh).
install_group "the compilers and checkers"
install_group "the memory checker"
install_group "a second language"
# French's locale, made where the system lacks it, before any run that
# uses it: a shell that has started before the locale was made (this one)
# cannot take it for itself, and says so, though the programs that it
# starts can.
if ! locale -a 2>/dev/null | grep -qx 'fr_FR\.utf8'; then
  $(packages_sudo) localedef -i fr_FR -f UTF-8 fr_FR.UTF-8
fi
# Those of the release's oldest and newest compilers, where a stage here
# builds or checks with them.
for name in gcc-oldest clang-newest coverage source-checks; do
  if stage_named "$name"; then
    install_group "the oldest and newest compilers and checkers"
    break
  fi
done
install_group "Debian's package tools"
install_group "the release tools"
install_static_needs
install_group "the release checks' tools"
install_group "the Debian root's maker"
install_group "Debian's QA tools"
install_group "Wine"
# Debian's kernels that run the programs of the processors whose toolchain
# files name one, unpacked from the archive (scripts/kernels.sh), before
# the qemu-system of each is installed: not where the archive has none.
[ -z "$(kernels_used)" ] || install_group "the kernels' tools"
for kernel in $(kernels_used); do
  kernel_fetch "$kernel"
done
lines=$(cross_packages)
install_lines "the cross compilers, qemu-user and qemu-system" <<< "$lines"

# Everything installed, nothing built: a root made for a later run is ready.
if [ "${1:-}" = --install-only ]; then
  exit 0
fi

# The builds that this run configures are ninja's, where the caller chose
# no other generator and ninja is here: it starts fewer processes than make
# and keeps every processor busy to a build's end. A folder configured
# before keeps its own; Debian's package is built with make, and so is the
# release.
if [ -z "${CMAKE_GENERATOR:-}" ] && command -v ninja >/dev/null 2>&1; then
  export CMAKE_GENERATOR=Ninja
fi

# The counts, a line each of "passed N", "failed N" or "skipped N", in a
# file, so that a stage run in a subshell of its own counts too; the
# presets' check above is the first.
counts_file=$(mktemp)
trap 'rm -f "$counts_file"' EXIT
count() {
  echo "$1 $2" >>"$counts_file"
}
count_of() {
  awk -v kind="$1" '$1 == kind { n += $2 } END { print n + 0 }' "$counts_file"
}
count passed 1
failed_stages=()
# The closing line counts every test of every preset and every check; the
# line after it names each stage that failed.
summary() {
  echo "== all stages: $(( $(date +%s) - begun )) s"
  echo "$(count_of passed) passed, $(count_of failed) failed, $(count_of skipped) skipped"
  [ "${#failed_stages[@]}" -eq 0 ] || echo "failed stages: ${failed_stages[*]}"
}
# Once, by the run's own shell: a failure outside a stage (an install)
# ends the run; a subshell (a check's pipe) that fails fails it through its
# caller.
on_error() {
  if [ "$BASHPID" = "$$" ]; then
    [ "$(count_of failed)" -gt 0 ] || count failed 1
    summary
  fi
}
trap on_error ERR

# A stage, named first, then its command, in a subshell of its own, where
# a failure ends it alone: the stages after it still run. One that failed
# with no test counted as failed counts one.
in_stage() {
  local name=$1 before status
  shift
  before=$(count_of failed)
  # Neither errexit nor the trap of the run's own shell for its end.
  set +e
  trap - ERR
  (
    set -e
    "$@"
  )
  status=$?
  trap on_error ERR
  set -e
  [ "$status" -ne 0 ] || return 0
  [ "$(count_of failed)" -gt "$before" ] || count failed 1
  failed_stages+=("$name")
  echo "== $name: failed, status $status; the later stages go on"
}

stage_begun=0
stage() {
  stage_begun=$(date +%s)
  echo "== $1"
}
stage_done() {
  echo "== $1: $(( $(date +%s) - stage_begun )) s"
}

# One check passed, or each that it names on a line of its own that begins
# "passed: "; each skip that it names, on a line that begins "skipped: ",
# is counted too.
check() {
  local log passes
  log=$(mktemp)
  "$@" | tee "$log"
  count skipped "$(grep -c '^skipped: ' "$log" || true)"
  passes=$(grep -c '^passed: ' "$log" || true)
  rm -f "$log"
  count passed $((passes > 0 ? passes : 1))
}

# A preset's stage: configured, built and tested; or in two steps, where
# the configure's choice is read before the build (a processor's runner).
configure_preset() {
  stage "$1"
  mkdir -p "build-$1"
  cmake --preset "$1" >"build-$1/configure.log" 2>&1 || { cat "build-$1/configure.log"; false; }
  # Its compiler, for people, and what the build leaves out here, and why.
  sed -n -e "s/^-- The CXX compiler identification is /$1: compiler /p" -e "s/^-- not run: /$1: not run: /p" \
    "build-$1/configure.log"
  echo "$1: configured in $(( $(date +%s) - stage_begun )) s"
}
build_and_test_preset() {
  echo "$1: building"
  cmake --build --preset "$1" -j "$cores" >"build-$1/build.log" 2>&1 || { cat "build-$1/build.log"; false; }
  echo "$1: built in $(( $(date +%s) - stage_begun )) s; testing"
  test_preset "$1" "$1"
}
run_preset() {
  configure_preset "$1"
  build_and_test_preset "$1"
}

# Runs the tests of a built preset and counts them; the stage's name comes
# second, and the words after it, where there are any, are a command that
# runs ctest.
test_preset() {
  local preset=$1 name=$2
  shift 2
  local status=0 junit=$PWD/build-$preset/ctest.xml reports=build-$preset/tests/gtest-reports
  rm -rf "$junit" "$reports"
  "$@" ctest --preset "$preset" -j "$cores" --output-on-failure --output-junit "$junit" \
    >"build-$preset/ctest.log" 2>&1 || status=$?
  # The whole log where a test failed; the skipped tests with their reasons;
  # the count, from the status of each test in ctest's JUnit report (run,
  # fail, notrun), and of each test of a shard of a GoogleTest program (run
  # under an emulator) in the shard's own report: passed, failed (a failure
  # inside), skipped.
  [ "$status" -eq 0 ] || cat "build-$preset/ctest.log"
  grep -h -A1 ': Skipped$' "build-$preset/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v -e '^--$' || true
  grep -h '^skipped: ' "build-$preset/Testing/Temporary/LastTest.log" 2>/dev/null || true
  local passes fails skips
  passes=$(grep -v '_shard_' "$junit" | grep -c '<testcase .* status="run">' || true)
  fails=$(grep -v '_shard_' "$junit" | grep -c '<testcase .* status="fail">' || true)
  skips=$(grep -v '_shard_' "$junit" | grep -c '<testcase .* status="notrun">' || true)
  if [ -d "$reports" ]; then
    local shard_counts
    read -r -a shard_counts < <(awk '
      function done() { if (failed) f++; else if (skipped) s++; else p++; open = 0 }
      /<testcase / { open = 1; failed = 0; skipped = /result="skipped"/; if (/\/>[[:space:]]*$/) done(); next }
      open && /<failure/ { failed = 1 }
      open && /<\/testcase>/ { done() }
      END { print p + 0, f + 0, s + 0 }' "$reports"/*.xml)
    passes=$((passes + shard_counts[0])) fails=$((fails + shard_counts[1])) skips=$((skips + shard_counts[2]))
  fi
  echo "$name: $passes passed, $fails failed, $skips skipped"
  [ "$status" -eq 0 ] || [ "$fails" -gt 0 ] || fails=1
  count passed "$passes"
  count failed "$fails"
  count skipped "$skips"
  stage_done "$name"
  return "$status"
}

# A check whose tool this system does not have: one skip, with the reason.
skip() {
  echo "$1: skipped: $2"
  count skipped 1
}
# Whether a stage of native_stages runs here, as QUABEL_STAGES says; one
# that does not is a skip, named second.
stage_selected() {
  stage_named "$1" && return 0
  skip "== $2" "left to another run, as QUABEL_STAGES says"
  return 1
}
# The compilers beside the system's own that this release is tested with
# (scripts/releases.txt), for the presets that name them by their version.
QUABEL_OLDEST_GCC=$(release_field oldest_gcc)
QUABEL_NEWEST_CLANG=$(release_field newest_clang)
export QUABEL_OLDEST_GCC QUABEL_NEWEST_CLANG
release=$(system_codename)
# The versions of the release's own compilers that the table gives, which
# the documents name as those that CI builds with, are this system's.
for compiler in g++:gcc clang++:clang; do
  named=$(release_field "${compiler#*:}")
  [ "$named" != - ] && command -v "${compiler%:*}" >/dev/null 2>&1 || continue
  own=$("${compiler%:*}" -dumpversion)
  [ "${own%%.*}" = "$named" ] ||
    { echo "scripts/releases.txt: the row $release gives ${compiler#*:} $named, where ${compiler%:*} is $own"; false; }
done
# A preset for a compiler of the version given second ("-": none for this
# release), named third with the version put in: one skip where the release
# names none, where this system does not have it, or where it is the
# system's own (named fourth), with which another preset builds.
run_preset_with() {
  local compiler=${3//@/$2}
  if [ "$2" = - ]; then
    skip "== $1" "scripts/releases.txt names no such compiler for ${release:-this release}"
  elif ! command -v "$compiler" >/dev/null 2>&1; then
    skip "== $1" "no $compiler on this system"
  elif same_program "$compiler" "$4"; then
    skip "== $1" "$compiler is this system's $4, with which another preset builds"
  else
    run_preset "$1"
  fi
}

# The quick test as a French user runs it: the tools that the tests read
# speak French there, whatever the caller's own language (LC_ALL comes
# before LANG). The locale, made above, must be in effect: French writes a
# decimal comma.
[ "$(LC_ALL=fr_FR.UTF-8 locale decimal_point 2>/dev/null)" = "," ] ||
  { echo "the French locale is not in effect: the quick test would not run in French"; false; }
in_french() {
  LC_ALL=fr_FR.UTF-8 LANG=fr_FR.UTF-8 LANGUAGE=fr "$@"
}
in_stage default in_french run_preset default

# The quick test again as a user who may not raise a hard stack limit of
# 8 MiB: after `ulimit -s 8192`, which sets the soft and the hard limit, as
# `ulimit -Hs 8192` sets the hard one where the soft one is the usual 8 MiB.
# A row that needs more is a skip that says so. Root is such a user without
# the capability to raise a limit; a user who is not root is one already. A
# caller whose hard limit is lower already keeps it.
with_hard_stack_limit() {
  local drop=()
  [ "$(id -u)" -ne 0 ] || drop=(setpriv --bounding-set -sys_resource --)
  # shellcheck disable=SC2016
  "${drop[@]}" bash -c '{ [ "$(ulimit -Hs)" != unlimited ] && [ "$(ulimit -Hs)" -le 8192 ]; } ||
    ulimit -s 8192; exec "$@"' with_hard_stack_limit "$@"
}
stack_limit_stage() {
  stage "default, after ulimit -s 8192"
  test_preset default "default, after ulimit -s 8192" with_hard_stack_limit
}
! stage_selected stack-limit "default, after ulimit -s 8192" || in_stage stack-limit stack_limit_stage
# The oldest and the newest compiler that build the program.
! stage_selected gcc-oldest gcc-oldest ||
  in_stage gcc-oldest run_preset_with gcc-oldest "$QUABEL_OLDEST_GCC" g++-@ g++
! stage_selected clang-newest clang-newest ||
  in_stage clang-newest run_preset_with clang-newest "$QUABEL_NEWEST_CLANG" clang++-@ clang++

# Coverage of the program's code by the tests, lines, branches and MC/DC,
# with its report; each process of the tests writes a profile of its own.
if ! stage_selected coverage coverage; then
  :
elif [ "$QUABEL_NEWEST_CLANG" = - ]; then
  skip "== coverage" "scripts/releases.txt names no clang for ${release:-this release}"
elif command -v "clang++-$QUABEL_NEWEST_CLANG" >/dev/null 2>&1 &&
    command -v "llvm-cov-$QUABEL_NEWEST_CLANG" >/dev/null 2>&1; then
  coverage_stage() {
    rm -rf build-coverage/profiles
    run_preset coverage
    check bash tests/coverage/report.sh build-coverage
  }
  in_stage coverage coverage_stage
else
  skip "== coverage" "no clang++-$QUABEL_NEWEST_CLANG and llvm-cov-$QUABEL_NEWEST_CLANG on this system"
fi

source_checks_stage() {
  stage "source checks"
  # The formatters, clang-tidy, cppcheck, the scripts' widths, shellcheck
  # and reuse, on the default build's compile commands.
  check bash tests/package/source_checks.sh build-default
  # The installer, against stand-ins for apt and dpkg: once, as no build
  # changes it.
  check bash tests/package/installer.sh
  # The kernels' script, against a stand-in archive on loopback.
  check bash tests/package/kernels_unserved.sh
  stage_done "source checks"
}
! stage_selected source-checks "source checks" || in_stage source-checks source_checks_stage

# The release and its checks, and Debian's tools on its packages.
release_stage() {
  stage "release"
  # Into a build folder: the test command leaves dist/ alone. The release's
  # log is shown where it fails.
  bash release/run.sh build-dist >build-release.log 2>&1 || { cat build-release.log; false; }
  echo "release: built in $(( $(date +%s) - stage_begun )) s; checking"
  # Each static program runs by the launcher of a build for its processor:
  # the default build, of this machine's, and the cross build of each other,
  # configured here (its stage, later or in another run, builds and tests
  # it).
  builds=(build-default)
  for archive in build-dist/quabel-*-linux-*.tar.gz; do
    processor=${archive%.tar.gz}
    processor=${processor##*-linux-}
    grep -qxF "$processor" <<< "$(cross_processors)" || continue
    mkdir -p "build-$processor"
    cmake --preset "$processor" >"build-$processor/configure.log" 2>&1 ||
      { cat "build-$processor/configure.log"; false; }
    builds+=("build-$processor")
  done
  check bash tests/package/release.sh build-dist tests/demo/expected_output.txt build-release-check "${builds[@]}"
  check bash tests/package/reproducible.sh build-dist build-reproducible-check
  stage_done "release"
}
debian_tools_stage() {
  stage "Debian's tools"
  check bash tests/package/debian.sh build-dist tests/demo/expected_output.txt build-debian-check
  stage_done "Debian's tools"
}
if stage_selected release "release"; then
  in_stage release release_stage
  # On the release just built; where it failed, there is none to check.
  if [[ " ${failed_stages[*]} " == *" release "* ]]; then
    skip "== Debian's tools" "the release failed"
  else
    in_stage "Debian's tools" debian_tools_stage
  fi
fi

! stage_selected clang clang || in_stage clang run_preset clang
! stage_selected asan asan || in_stage asan run_preset asan
# The programs built on musl, tested as the release's static executables
# are built: each musl toolchain file that has a preset musl-PROCESSOR (on
# x86-64, a big-endian processor and a 32-bit one), with its processor's
# stages.
for processor in $(static_processors); do
  processor_has_musl_preset "$processor" "$(presets configure)" || continue
  if ! grep -qxF "$processor" <<< "$(cross_processors)"; then
    ! stage_selected musl "musl-$processor" || in_stage "musl-$processor" run_preset "musl-$processor"
  elif ! processor_selected "$processor"; then
    skip "== musl-$processor" "left to another run, as QUABEL_PROCESSORS says"
  else
    in_stage "musl-$processor" run_preset "musl-$processor"
  fi
done
! stage_selected mingw mingw || in_stage mingw run_preset mingw
# Every processor of a toolchain file that includes linux-cross.cmake: a
# skip where this system has no cross compiler for it; else its preset
# configured, and built and tested unless the configure found nobody to run
# its programs (cmake/runner.cmake chooses, and writes its choice into the
# build's runner.txt). A compiler that is there and cannot compile fails
# the run.
processor_stage() {
  local processor=$1 triplet reason="" runner=""
  triplet=$(toolchain_setting "$processor" QUABEL_TRIPLET)
  if ! command -v "$triplet-g++" >/dev/null 2>&1; then
    reason="no $triplet-g++ on this system"
  else
    configure_preset "$processor"
    runner=$(build_runner "build-$processor")
    [ "$runner" != none ] || reason=$(build_runner "build-$processor" why)
  fi
  if [ -z "$reason" ]; then
    build_and_test_preset "$processor"
    # Under qemu-user, which is not Linux: what the kernel would have run
    # is a skip, counted, with the reason.
    if [[ "$runner" == "qemu-user "* ]]; then
      skip "$processor under Debian's kernel" \
        "$(build_runner "build-$processor" why); it ran under ${runner#qemu-user }"
    fi
  elif [ -n "${QUABEL_PROCESSORS+named}" ]; then
    echo "== $processor: QUABEL_PROCESSORS names it, and it cannot be tested here: $reason"
    false
  else
    skip "== $processor" "$reason"
  fi
}
for processor in $(cross_processors); do
  if processor_selected "$processor"; then
    in_stage "$processor" processor_stage "$processor"
  else
    skip "== $processor" "left to another run, as QUABEL_PROCESSORS says"
  fi
done
trap - ERR
summary
[ "${#failed_stages[@]}" -eq 0 ]

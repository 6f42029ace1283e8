#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Builds the program and runs every test: the g++ release build, the same
# with the oldest GCC and the newest clang that build it, the coverage of the
# program's code by the tests, the source checks, the release and its
# checks, Debian's own tools on its packages, clang, the sanitizers, the
# programs built on musl, the Windows build under Wine, and the builds for
# every other processor that Debian supports, under qemu-user.
# Installs with apt-get what is missing. Prints a line for each stage with
# its time, and last a line that counts every test and check.
# Usage: bash tests/run.sh [--install-only]
set -Eeuo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
begun=$(date +%s)

# What the stages need, in groups installed one after the other (their
# packages in scripts/package_groups.txt).
source scripts/packages.sh
install_group "the compilers and checkers"
install_group "the oldest and newest compilers and checkers"
install_group "musl"
install_group "the release tools"
install_group "the release checks' tools"
install_group "Debian's QA tools"
install_group "MinGW-w64 and Wine"
install_group "the cross compilers and qemu-user"

# Everything installed, nothing built: a root made for a later run is ready.
if [ "${1:-}" = --install-only ]; then
  exit 0
fi

passed=0 failed=0 skipped=0
# The closing line counts every test of every preset and every check.
summary() {
  echo "== all stages: $(( $(date +%s) - begun )) s"
  echo "$passed passed, $failed failed, $skipped skipped"
}
trap '[ "$failed" -gt 0 ] || failed=1; summary' ERR

stage_begun=0
stage() {
  stage_begun=$(date +%s)
  echo "== $1"
}
stage_done() {
  echo "== $1: $(( $(date +%s) - stage_begun )) s"
}

# One check passed.
check() {
  "$@"
  passed=$((passed + 1))
}

run_preset() {
  stage "$1"
  mkdir -p "build-$1"
  cmake --preset "$1" >"build-$1/configure.log" 2>&1 || { cat "build-$1/configure.log"; false; }
  # What the build leaves out here, and why.
  sed -n "s/^-- not run: /$1: not run: /p" "build-$1/configure.log"
  echo "$1: configured in $(( $(date +%s) - stage_begun )) s; building"
  cmake --build --preset "$1" -j "$jobs" >"build-$1/build.log" 2>&1 || { cat "build-$1/build.log"; false; }
  echo "$1: built in $(( $(date +%s) - stage_begun )) s; testing"
  local status=0 junit=$PWD/build-$1/ctest.xml
  rm -f "$junit"
  ctest --preset "$1" -j "$jobs" --output-on-failure --output-junit "$junit" >"build-$1/ctest.log" 2>&1 ||
    status=$?
  # The whole log where a test failed; the skipped tests with their reasons;
  # the count, from the status of each test in ctest's JUnit report (run,
  # fail, notrun).
  [ "$status" -eq 0 ] || cat "build-$1/ctest.log"
  grep -h -A1 ': Skipped$' "build-$1/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v -e '^--$' || true
  grep -h '^skipped: ' "build-$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
  local passes fails skips
  passes=$(grep -c '<testcase .* status="run">' "$junit" || true)
  fails=$(grep -c '<testcase .* status="fail">' "$junit" || true)
  skips=$(grep -c '<testcase .* status="notrun">' "$junit" || true)
  echo "$1: $passes passed, $fails failed, $skips skipped"
  [ "$status" -eq 0 ] || [ "$fails" -gt 0 ] || fails=1
  passed=$((passed + passes)) failed=$((failed + fails)) skipped=$((skipped + skips))
  stage_done "$1"
  return "$status"
}

# A preset for a compiler that this system does not have, or whose compiler
# is another preset's already (the system's own compiler, named by its
# version): one skip.
run_preset_with() {
  if ! command -v "$2" >/dev/null 2>&1; then
    echo "== $1: skipped: no $2 on this system"
    skipped=$((skipped + 1))
  elif [ "$("$2" --version | head -n 1)" = "$("$3" --version 2>/dev/null | head -n 1)" ]; then
    echo "== $1: skipped: $2 is this system's $3, with which another preset builds"
    skipped=$((skipped + 1))
  else
    run_preset "$1"
  fi
}

run_preset default
# The oldest and the newest compiler that build the program.
run_preset_with gcc-11 g++-11 g++
run_preset_with clang-19 clang++-19 clang++

# Coverage of the program's code by the tests, lines, branches and MC/DC,
# with its report; each process of the tests writes a profile of its own.
if command -v clang++-19 >/dev/null 2>&1 && command -v llvm-cov-19 >/dev/null 2>&1; then
  rm -rf build-coverage/profiles
  run_preset coverage
  check bash tests/coverage/report.sh build-coverage
else
  echo "== coverage: skipped: no clang++-19 and llvm-cov-19 on this system"
  skipped=$((skipped + 1))
fi

stage "source checks"
sources=$(git ls-files '*.cpp' '*.h' '*.c')
# Each version of a tool once: the system's own, and the newest where the
# system has an older one.
versions() {
  local tool seen=""
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || continue
    local version
    version=$("$tool" --version | grep -o 'version [0-9]*' | head -n 1)
    [[ "$seen" == *"[$version]"* ]] && continue
    seen+="[$version]"
    echo "$tool"
  done
}
for format in $(versions clang-format clang-format-19); do
  check "$format" --dry-run --Werror $sources
  echo "$format: clean ($("$format" --version | grep -o 'version [0-9.]*'))"
done
# clang-tidy on files, as many at once as there are cores; a line for each
# file, and its findings. Fails if any file has one.
tidy() {
  local tool=$1 file findings=0
  shift
  for file in "$@"; do
    "$tool" -p build-default --quiet "$file" >"build-default/tidy.${file//\//_}.log" 2>&1 &
    # One process per core: wait for one to end when all are busy.
    [ "$(jobs -rp | wc -l)" -lt "$jobs" ] || wait -n || true
  done
  wait
  for file in "$@"; do
    if grep -E -A3 'warning:|error:' "build-default/tidy.${file//\//_}.log"; then
      findings=1
    else
      echo "$tool: $file"
    fi
  done
  return "$findings"
}
# The system's own clang-tidy checks every file of the Linux build; a newer
# one, where the system has it beside an older one, the program's own code.
program_files=$(git ls-files 'src/*.cpp' | grep -v _windows)
test_files=$(git ls-files 'tests/*.cpp')
read -r -a tidy_tools <<< "$(versions clang-tidy clang-tidy-19 | tr '\n' ' ')"
check tidy "${tidy_tools[0]}" $program_files $test_files
[ "${#tidy_tools[@]}" -lt 2 ] || check tidy "${tidy_tools[1]}" $program_files
# Every branch analysed, where cppcheck can be asked to (2.11 and later).
exhaustive=()
# The help is read whole: grep -q would stop reading it at the first match,
# and cppcheck, killed by the broken pipe, would fail the pipeline: the
# level would then go unasked.
[[ "$(cppcheck --help)" != *--check-level* ]] || exhaustive=(--check-level=exhaustive)
check cppcheck "${exhaustive[@]}" --enable=warning,style,performance,portability --std=c++20 --error-exitcode=1 \
  --inline-suppr --suppress=missingIncludeSystem --suppress=useStlAlgorithm --library=googletest -I src --quiet \
  src tests
echo "clang-format, clang-tidy and cppcheck: clean"
check reuse lint --quiet
echo "reuse lint: every file licensed"
stage_done "source checks"

stage "release"
# Into a build folder: the test command leaves dist/ alone.
bash release/run.sh build-dist >/dev/null
echo "release: built in $(( $(date +%s) - stage_begun )) s; checking"
check bash tests/package/release.sh build-dist tests/demo/expected_output.txt build-release-check
stage_done "release"

stage "Debian's tools"
check bash tests/package/debian.sh build-dist tests/demo/expected_output.txt build-debian-check
stage_done "Debian's tools"

run_preset clang
run_preset asan
# The programs built on musl, tested as the release's static executables
# are built: on x86-64, a big-endian processor and a 32-bit one.
for preset in musl musl-s390x musl-armhf; do
  run_preset "$preset"
done
run_preset mingw
for processor in i686 aarch64 armhf armel ppc64el riscv64 s390x; do
  run_preset "$processor"
done
trap - ERR
summary

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Builds the program and runs every test: the g++ release build, the source
# checks, the release and its checks, clang, the sanitizers, the Windows
# build under Wine, and the i686 and aarch64 builds under qemu-user. Installs with apt-get what is missing. Prints a line for
# each stage with its time, and last a line that counts every test and check.
# Usage: bash tests/run.sh
set -Eeuo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)
begun=$(date +%s)

# What the stages need, in groups installed one after the other: a tool (or
# file) and the Debian package that brings it.
install_group() {
  local group=$1 missing=() tool package
  while read -r tool package; do
    [ -n "$tool" ] || continue
    if [[ "$tool" == /* ]]; then
      [ -e "$tool" ] && continue
    else
      command -v "$tool" >/dev/null 2>&1 && continue
    fi
    [[ " ${missing[*]} " == *" $package "* ]] || missing+=("$package")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  local started sudo=""
  started=$(date +%s)
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  echo "== installing $group: ${missing[*]}"
  if [ -z "${apt_updated:-}" ]; then
    $sudo apt-get update -qq >/dev/null
    apt_updated=1
  fi
  # apt's and debconf's chatter is shown only if the install fails.
  local log
  log=$(mktemp)
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >"$log" 2>&1 || { cat "$log"; exit 1; }
  rm -f "$log"
  echo "== installing $group: $(( $(date +%s) - started )) s"
}
install_group "the compilers and checkers" <<'TOOLS'
g++ g++
cmake cmake
readelf binutils
/usr/include/gtest/gtest.h libgtest-dev
clang++ clang
clang-tidy clang-tidy
clang-format clang-format
cppcheck cppcheck
valgrind valgrind
groff groff-base
file file
TOOLS
install_group "the release tools" <<'TOOLS'
dpkg-buildpackage dpkg-dev
dh debhelper
lintian lintian
reuse reuse
zip zip
unzip unzip
TOOLS
install_group "MinGW-w64 and Wine" <<'TOOLS'
x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64
wine wine
/usr/lib/wine/wine64 wine64
TOOLS
install_group "the cross compilers and qemu-user" <<'TOOLS'
i686-linux-gnu-g++ g++-i686-linux-gnu
aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
qemu-i386 qemu-user
qemu-aarch64 qemu-user
/usr/src/googletest/CMakeLists.txt googletest
TOOLS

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
  cmake --preset "$1" >/dev/null
  echo "$1: configured in $(( $(date +%s) - stage_begun )) s; building"
  cmake --build --preset "$1" -j "$jobs" >"build-$1/build.log" 2>&1 || { cat "build-$1/build.log"; false; }
  echo "$1: built in $(( $(date +%s) - stage_begun )) s; testing"
  local status=0
  ctest --preset "$1" -j "$jobs" --output-on-failure >"build-$1/ctest.log" 2>&1 || status=$?
  # The whole log where a test failed; the skipped tests with their reasons;
  # the count.
  [ "$status" -eq 0 ] || cat "build-$1/ctest.log"
  grep -h -A1 ': Skipped$' "build-$1/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v -e '^--$' || true
  grep -h '^skipped: ' "build-$1/Testing/Temporary/LastTest.log" 2>/dev/null || true
  local total fails skips
  total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "build-$1/ctest.log")
  fails=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "build-$1/ctest.log")
  skips=$(sed -n '/The following tests did not run:/,/^$/p' "build-$1/ctest.log" | grep -c '(Skipped)' || true)
  echo "$1: $((total - fails - skips)) passed, $fails failed, $skips skipped of $total"
  passed=$((passed + total - fails - skips)) failed=$((failed + fails)) skipped=$((skipped + skips))
  stage_done "$1"
  return "$status"
}

run_preset default

stage "source checks"
sources=$(git ls-files '*.cpp' '*.h' '*.c')
check clang-format --dry-run --Werror $sources
echo "clang-format: clean"
# clang-tidy a file at a time, on every core; a line for each file checked.
tidy_one() {
  local findings
  findings=$(clang-tidy -p build-default --quiet "$1" 2>&1 | grep -E -A3 'warning:|error:') || true
  [ -z "$findings" ] || { echo "$findings"; return 1; }
  echo "clang-tidy: $1"
}
export -f tidy_one
check bash -c 'git ls-files "src/*.cpp" "tests/*.cpp" | grep -v _windows | xargs -P "$1" -I{} bash -c "tidy_one {}"' \
  _ "$jobs"
check cppcheck --enable=warning,style,performance,portability --std=c++20 --error-exitcode=1 --inline-suppr \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm --library=googletest -I src --quiet src tests
echo "clang-format, clang-tidy and cppcheck: clean"
stage_done "source checks"

stage "release"
# Into a build folder: the test command leaves dist/ alone.
bash release/run.sh build-dist >/dev/null
echo "release: built in $(( $(date +%s) - stage_begun )) s; checking"
check bash tests/package/release.sh build-dist tests/demo/expected_output.txt build-release-check
stage_done "release"

run_preset clang
run_preset asan
run_preset mingw
run_preset i686
run_preset aarch64
trap - ERR
summary

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Builds the program and runs every test: the g++ release build, clang, the
# sanitizers, the Windows build under Wine, and the source checks. Installs
# with apt-get what is missing. Usage: bash tests/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 2)

# Tool, then the Debian package that brings it.
missing=()
while read -r tool package; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$package")
done <<'TOOLS'
g++ g++
cmake cmake
readelf binutils
clang++ clang
clang-tidy clang-tidy
clang-format clang-format
cppcheck cppcheck
valgrind valgrind
groff groff-base
dpkg-shlibdeps dpkg-dev
file file
x86_64-w64-mingw32-g++-win32 g++-mingw-w64-x86-64
wine wine
TOOLS
[ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null 2>&1 || missing+=(wine64)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

run_preset() {
  echo "== $1"
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  ctest --preset "$1" -j "$jobs"
  # A skipped test says why.
  grep -h -A1 ': Skipped$' "build-$1/Testing/Temporary/LastTest.log" 2>/dev/null | grep -v -e '^--$' || true
}

run_preset default

echo "== source checks"
sources=$(git ls-files '*.cpp' '*.h')
clang-format --dry-run --Werror $sources
clang-tidy -p build-default --quiet $(git ls-files 'src/*.cpp' 'tests/*.cpp' | grep -v _windows) 2>&1 |
  { ! grep -E 'warning:|error:'; }
cppcheck --enable=warning,style,performance,portability --std=c++20 --error-exitcode=1 --inline-suppr \
  --suppress=missingIncludeSystem --suppress=useStlAlgorithm --library=googletest -I src --quiet src tests
echo "clang-format, clang-tidy and cppcheck: clean"

echo "== Debian package"
bash tests/package/debian_package.sh build-default tests/demo/expected_output.txt

run_preset clang
run_preset asan
run_preset mingw

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The checks of the tree's sources: clang-format with each version here,
# clang-tidy with each version on the compile commands of the build named,
# cppcheck with every branch and every configuration of the preprocessor,
# the bash scripts within 120 columns, shellcheck at warning level, reuse
# lint. Each check that passes prints a line "passed: CHECK", each tool that
# is missing a line "skipped: TOOL: REASON", which the test command counts;
# any check that fails fails the run, after the others have run.
# Usage: bash tests/package/source_checks.sh BUILD   (a default build, built)
set -euo pipefail
build=$(realpath "$1")
cd "$(dirname "$0")/../.."
source scripts/packages.sh
cores=$(nproc 2>/dev/null || echo 2)
failures=()

# A check: its name, then its command. It passes, or is named at the end.
check() {
  local name=$1
  shift
  if "$@"; then
    echo "passed: $name"
  else
    failures+=("$name")
  fi
}
skip() {
  echo "skipped: $1: $2"
}

# The tree's bash scripts, a line each: its files named *.sh, and those
# whose first line starts bash. Every check of bash reads this list.
bash_scripts() {
  local file
  git ls-files | while IFS= read -r file; do
    [[ "$file" == *.sh ]] || { head -n 1 "$file" | grep -qE '^#!.*\bbash\b'; } && echo "$file"
  done
}

sources=$(git ls-files '*.cpp' '*.h' '*.c')
# The tools of a kind that are here, each program once: the system's own,
# and the newest where it is another (releases.txt's clang).
newest=$(release_field newest_clang)
[ "$newest" = - ] && newest="" || newest=-$newest
tools_of_each_version() {
  local tool kept=()
  for tool in "$@"; do
    command -v "$tool" >/dev/null 2>&1 || continue
    [ "${#kept[@]}" -eq 0 ] || ! same_program "$tool" "${kept[0]}" || continue
    kept+=("$tool")
    echo "$tool"
  done
}

formatters=$(tools_of_each_version clang-format ${newest:+"clang-format$newest"})
[ -n "$formatters" ] || skip clang-format "no clang-format on this system"
for format in $formatters; do
  # shellcheck disable=SC2086 # a name a line, none with a blank
  check "$format ($(LC_ALL=C "$format" --version | grep -o 'version [0-9.]*'))" \
    "$format" --dry-run --Werror $sources
done

# clang-tidy on files, as many at once as there are cores; a line for each
# file, and its findings. Fails if any file has one. It reads the default
# build's commands without GCC's precompiled header, which clang cannot
# read; each source includes what it uses.
mkdir -p "$build/tidy"
sed 's| -Winvalid-pch -include [^ ]*/cmake_pch\.hxx||g' "$build/compile_commands.json" \
  >"$build/tidy/compile_commands.json"
# A clang-tidy that fails without a finding (a crash) fails the check too:
# each file's status is kept beside its log.
tidy() {
  local tool=$1 file findings=0 log status
  shift
  for file in "$@"; do
    log=$build/tidy.${file//\//_}
    {
      status=0
      "$tool" -p "$build/tidy" --quiet "$file" >"$log.log" 2>&1 || status=$?
      echo "$status" >"$log.status"
    } &
    # One process per core: wait for one to end when all are busy.
    [ "$(jobs -rp | wc -l)" -lt "$cores" ] || wait -n
  done
  wait
  for file in "$@"; do
    log=$build/tidy.${file//\//_}
    status=$(cat "$log.status")
    if grep -E -A3 'warning:|error:' "$log.log"; then
      findings=1
    elif [ "$status" -ne 0 ]; then
      cat "$log.log"
      echo "$tool: $file: status $status"
      findings=1
    else
      echo "$tool: $file"
    fi
  done
  return "$findings"
}
# The system's own clang-tidy checks every file of the Linux build; a newer
# one, where the system has it beside an older one, the program's own code.
mapfile -t program_files < <(git ls-files 'src/*.cpp' | grep -v _windows)
mapfile -t test_files < <(git ls-files 'tests/*.cpp')
mapfile -t tidy_tools < <(tools_of_each_version clang-tidy ${newest:+"clang-tidy$newest"})
if [ "${#tidy_tools[@]}" -eq 0 ]; then
  skip clang-tidy "no clang-tidy on this system"
else
  check "${tidy_tools[0]}" tidy "${tidy_tools[0]}" "${program_files[@]}" "${test_files[@]}"
  [ "${#tidy_tools[@]}" -lt 2 ] || check "${tidy_tools[1]}" tidy "${tidy_tools[1]}" "${program_files[@]}"
fi

if command -v cppcheck >/dev/null 2>&1; then
  # Every branch analysed, where cppcheck can be asked to (2.11 and later):
  # an older one fails on the option, asked to check an empty file.
  exhaustive=()
  : >"$build/empty.cpp"
  ! cppcheck --check-level=exhaustive --quiet "$build/empty.cpp" >/dev/null 2>&1 ||
    exhaustive=(--check-level=exhaustive)
  # Every configuration of the preprocessor too (the fault probe has one for
  # each processor), with --force.
  check cppcheck cppcheck "${exhaustive[@]}" --force --enable=warning,style,performance,portability --std=c++20 \
    --error-exitcode=1 --inline-suppr --suppress=missingIncludeSystem --suppress=useStlAlgorithm \
    --library=googletest -I src --quiet src tests
else
  skip cppcheck "no cppcheck on this system"
fi

mapfile -t scripts < <(bash_scripts)
[ "${#scripts[@]}" -gt 0 ] || { echo "no bash script found in the tree"; failures+=("the bash scripts"); }
# Scripts keep to 120 columns.
wide_lines() {
  awk 'length > 120 { print FILENAME ":" FNR ": " length " columns"; wide = 1 } END { exit wide }' "$@"
}
check "the ${#scripts[@]} bash scripts within 120 columns" wide_lines "${scripts[@]}"
# At warning level, shellcheck with the project's .shellcheckrc, following
# what each script sources.
if command -v shellcheck >/dev/null 2>&1; then
  check "shellcheck $(shellcheck --version | sed -n 's/^version: //p') on the ${#scripts[@]} bash scripts" \
    shellcheck -x -S warning "${scripts[@]}"
else
  skip shellcheck "no shellcheck on this system"
fi

if command -v reuse >/dev/null 2>&1; then
  check "reuse lint: every file licensed" reuse lint --quiet
else
  skip "reuse lint" "no reuse on this system"
fi

if [ "${#failures[@]}" -gt 0 ]; then
  printf 'failed: %s\n' "${failures[@]}"
  exit 1
fi

#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The releases' table (scripts/releases.txt) and what follows from it
# agree: each row says whether CI runs it (yes or no), its stages ("all"
# or names of tests/run.sh's native_stages) and its recipes ("clang", a
# processor's name, or "-"); each release that CI runs is
# named in the README's Platforms and in the guide's CI, with the compilers
# that its stages build with, in the words "GCC 11 and 12 and Clang 14 and
# 19 on Debian 12"; each processor of the guide's table is tested on a
# release that has its row and that CI runs. A release row added alone
# fails here, naming each document that does not say it.
# Usage: bash tests/package/releases.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/releases.sh
source tests/support/markdown.sh
source scripts/processors.sh
readme=README.md
guide=doc/maintaining.md
faults=()
fault() {
  faults+=("$*")
}

native_stages=$(sed -n 's/^native_stages="\(.*\)"$/\1/p' tests/run.sh)
[ -n "$native_stages" ] || fault "tests/run.sh: no native_stages read from it"
# A document's section, on one line.
section() {
  markdown_section "$1" "$2" | tr '\n' ' ' | tr -s ' '
}
platforms=$(section "$readme" "## Platforms")
[ -n "$platforms" ] || fault "$readme: no section \"## Platforms\""
ci=$(section "$guide" "## CI")
[ -n "$ci" ] || fault "$guide: no section \"## CI\""

# The compilers that a release's stages build with, as the documents say
# them: its own g++ always, the oldest GCC with gcc-oldest, its own clang++
# with clang, the newest clang with clang-newest or coverage.
compilers() {
  local release=$1 stages gcc clang
  stages=$(release_field stages "$release")
  ran() { [ "$stages" = all ] || [[ " $stages " == *" $1 "* ]]; }
  gcc=$(release_field gcc "$release")
  ! ran gcc-oldest || [ "$(release_field oldest_gcc "$release")" = - ] ||
    gcc+=" $(release_field oldest_gcc "$release")"
  clang=""
  ! ran clang || clang=$(release_field clang "$release")
  if ran clang-newest || ran coverage; then
    clang+=" $(release_field newest_clang "$release")"
  fi
  said() {
    local name=$1 versions
    shift
    versions=$(printf '%s\n' "$@" | grep -vx -e - -e '' | sort -nu | tr '\n' ' ' | sed 's/ $//; s/ / and /g')
    [ -z "$versions" ] || echo "$name $versions"
  }
  { said GCC $gcc; said Clang $clang; } | paste -sd ' ' | sed 's/ Clang/ and Clang/'
}

all=$(releases_where)
[ -n "$all" ] || fault "scripts/releases.txt: no row"
for release in $all; do
  [[ "$(release_field ci "$release")" == @(yes|no) ]] ||
    fault "scripts/releases.txt: the row $release says [$(release_field ci "$release")] in its column ci, not yes or no"
  for recipe in $(release_field recipes "$release"); do
    [ "$recipe" = - ] || [ "$recipe" = clang ] || [ -f "cmake/$recipe.cmake" ] ||
      fault "scripts/releases.txt: the row $release names the recipe $recipe, which is neither clang nor a processor's"
  done
  for stage in $(release_field stages "$release"); do
    [ "$stage" = all ] || [[ " $native_stages " == *" $stage "* ]] ||
      fault "scripts/releases.txt: the row $release names the stage $stage, which is none of tests/run.sh's" \
        "native_stages ($native_stages)"
  done
done

for release in $(releases_where ci yes); do
  version=$(release_field version "$release")
  said="$(compilers "$release") on Debian $version"
  [[ "$platforms" == *"$said"* ]] ||
    fault "$readme: its Platforms do not say \"$said\", as scripts/releases.txt gives the row $release"
  [[ "$ci" == *"$said"* ]] ||
    fault "$guide: its CI does not say \"$said\", as scripts/releases.txt gives the row $release"
done
# No release that CI does not run is named as tested.
for version in $(grep -oE 'Debian [0-9]+' <<< "$platforms $ci" | grep -oE '[0-9]+' | sort -u); do
  [ "$(release_field ci "$version" version)" = yes ] ||
    fault "$readme or $guide: Debian $version is named where CI's releases are, and scripts/releases.txt" \
      "does not have CI run it"
done

listed=$(processors_table)
[ -n "$listed" ] || fault "$guide: no table of processors"
while read -r name release; do
  [ -n "$name" ] || continue
  if [ "$release" = - ]; then
    fault "$guide: the table of processors tests $name on no release of scripts/releases.txt (Debian N in" \
      "its column CI)"
  elif [ "$(release_field ci "$release")" != yes ]; then
    fault "$guide: the table of processors tests $name on $release, which scripts/releases.txt does not" \
      "have CI run"
  fi
done <<< "$listed"

if [ ${#faults[@]} -gt 0 ]; then
  printf 'releases: %s\n' "${faults[@]}"
  exit 1
fi
echo "releases: CI runs $(releases_where ci yes | paste -sd ' '), each named in $readme and $guide with its" \
  "compilers; the $(wc -l <<< "$listed") processors of the guide's table each on one of them"

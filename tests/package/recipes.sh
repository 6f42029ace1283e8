#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The README's recipes are what the tables that the build reads ask for:
# - the line of packages before each "bash scripts/kernels.sh PROCESSOR" is
#   the one that the kernels' script gives for it (its toolchain file and
#   its kernel's row of cmake/kernels.txt);
# - the static program's install line, for an x86-64 machine, names the
#   musl and the compiler of the processor whose toolchain file its build
#   line names, and the program that it names is in that build's folder;
#   the line for a machine of that processor names its musl and g++, and
#   both name the processor as the guide's table does;
# - the table of the static programs' processors has a row for each musl
#   toolchain file, with its uname -m name (which begins with the file's
#   CMAKE_SYSTEM_PROCESSOR) and its Debian architecture, and no other;
# - each preset that it names is a configure preset;
# - each folder build-NAME that the full test leaves is named.
# Usage: bash tests/package/recipes.sh
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/packages.sh
source scripts/processors.sh
source tests/support/markdown.sh
readme=README.md
names=""
faults=()
fault() {
  faults+=("$*")
}

# The README's lines of shell, in its blocks marked sh.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
blocks=$(markdown_blocks "$readme" sh "$work")
commands=$(for ((block = 1; block <= blocks; block++)); do cat "$work/$block"; done)
[ -n "$commands" ] || fault "$readme: no block of commands"

# One processor's recipe.
recipes=0
while IFS= read -r processor; do
  recipes=$((recipes + 1))
  wanted="sudo apt install $(bash scripts/kernels.sh --packages "$processor")"
  before=$(grep -B1 -xF "bash scripts/kernels.sh $processor" <<< "$commands" | head -n 1)
  [ "$before" = "$wanted" ] ||
    fault "$readme: the line before \"bash scripts/kernels.sh $processor\" is [$before], not [$wanted]"
done < <(sed -n 's/^bash scripts\/kernels\.sh \([a-z0-9_]*\)$/\1/p' <<< "$commands")
[ "$recipes" -gt 0 ] || fault "$readme: no recipe of one processor (bash scripts/kernels.sh PROCESSOR)"

# The static program's recipe, and the table of its processors, where
# dpkg says which architecture a triplet is.
static=$(sed -n 's/^cmake -S \. -B \([^ ]*\) -DCMAKE_TOOLCHAIN_FILE=cmake\/\([a-z0-9_]*\)-musl\.cmake .*/\1 \2/p' \
  <<< "$commands")
if ! command -v dpkg-architecture >/dev/null 2>&1; then
  echo "skipped: the static programs' packages and Debian's names: no dpkg-architecture on this system"
elif [ -z "$static" ]; then
  fault "$readme: no build of a static program (cmake -S . -B FOLDER -DCMAKE_TOOLCHAIN_FILE=cmake/P-musl.cmake)"
else
  read -r folder processor <<< "$static"
  packages=$(musl_packages "$processor" | cut -d' ' -f2 | paste -sd ' ')
  architecture=${packages%% *}
  architecture=${architecture#*:}
  wanted="sudo dpkg --add-architecture $architecture && sudo apt update && sudo apt install $packages"
  grep -qxF "$wanted" <<< "$commands" || fault "$readme: the static program's install line is not [$wanted]"
  # On a machine of that processor: its own musl, and g++, whose compiler
  # the build finds under the triplet's name too; the processor named as
  # the guide's table of processors names it.
  name=$(table "doc/maintaining.md#processor" preset processor | awk -F '\t' -v preset="\`$processor\`" \
    '$1 == preset { print $2 }')
  native="sudo apt install ${packages%%:*} g++"
  grep -qF "For $name, on an x86-64 machine:" "$readme" && grep -qF "(on a $name machine, \`$native\`)" "$readme" ||
    fault "$readme: the static program's recipe does not say \"For $name, on an x86-64 machine:\" and" \
      "\"(on a $name machine, \`$native\`)\""
  grep -qF "\`$folder/quabel\`" "$readme" || fault "$readme: the static program is not named \`$folder/quabel\`"
  names=$(table "$readme#PROCESSOR" PROCESSOR '`uname -m`' Debian | tr -d '`' | tr '\t' ' ')
  [ -n "$names" ] || fault "$readme: no table of the static programs' processors (| PROCESSOR | ...)"
  musl=$(for file in cmake/*-musl.cmake; do file=${file#cmake/}; echo "${file%-musl.cmake}"; done)
  while read -r name uname debian; do
    if ! grep -qxF "$name" <<< "$musl"; then
      fault "$readme: the table names $name, which has no musl toolchain file"
      continue
    fi
    family=$(toolchain_setting "$name-musl" CMAKE_SYSTEM_PROCESSOR)
    [[ "$uname" == "$family"* ]] ||
      fault "$readme: the table gives $name the uname -m name $uname; cmake/$name-musl.cmake's processor is $family"
    named=$(debian_architecture "$(toolchain_setting "$name-musl" QUABEL_TRIPLET)")
    [ "$debian" = "$named" ] || fault "$readme: the table gives $name Debian's name $debian, where it is $named"
  done <<< "$names"
  for name in $musl; do
    grep -q "^$name " <<< "$names" || fault "$readme: the table of the static programs has no row $name"
  done
fi

# The presets named, and the folders that the full test leaves.
configure=$(presets configure)
for preset in $(grep -oE -- '--preset [a-z0-9_-]+' <<< "$commands" | cut -d' ' -f2 | sort -u); do
  grep -qxF "$preset" <<< "$configure" || fault "$readme: it names a preset $preset, which CMakePresets.json has not"
done
left=$(grep -oE 'build-[a-z][a-z.-]*[a-z]' tests/run.sh | sort -u)
[ -n "$left" ] || fault "tests/run.sh: no folder build-NAME read from it"
for folder in $left; do
  grep -qxF "${folder#build-}" <<< "$configure" || grep -qF "$folder" "$readme" ||
    fault "$readme: it does not name $folder, which the full test leaves"
done

if [ ${#faults[@]} -gt 0 ]; then
  printf 'recipes: %s\n' "${faults[@]}"
  exit 1
fi
echo "recipes: $recipes processor's packages as the kernels' script gives them; the static program's" \
  "packages on both machines and its folder; $(wc -l <<< "$names") processors' names; the presets; the folders" \
  "that the full test leaves"

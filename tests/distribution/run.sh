#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Tries the README's two commands on a fresh Debian system: makes a minimal
# root of the release with mmdebstrap, from the archive that this system's
# apt uses (mmdebstrap's own default where it names none), installs there
# with apt-get what a fresh machine has (g++, cmake, libgtest-dev) and git,
# from which the release takes its source, clones this repository's HEAD
# into it, lets the test command install what it needs (its --install-only), and runs the
# build-and-run command, whose output must end with the expected bytes, then
# the test command. QUABEL_PROCESSORS, QUABEL_STAGES and TMPDIR, where
# they are set, go on to the test command. Needs root (or sudo) and the network;
# installs mmdebstrap if it is missing. The root is removed afterwards.
# With --recipe, it follows a recipe of the README instead (try_recipe).
# Usage: bash tests/distribution/run.sh [release [--recipe clang|PROCESSOR]]
set -Eeuo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
source scripts/packages.sh
source scripts/processors.sh
source tests/support/markdown.sh
source tests/support/debian_root.sh
processors_named_exist
sudo=$(packages_sudo)

# The README's two commands, run as they stand there.
build_and_run='cmake -S . -B build && cmake --build build && ./build/quabel'
test_command='bash tests/run.sh'
for command in "$build_and_run" "$test_command"; do
  grep -qxF "$command" README.md || { echo "the README does not give: $command" >&2; exit 1; }
done

# Runs a command as root in the root, in a mount and process namespace of
# its own that ends with it: the root is a mount point as a machine's root is,
# with /proc, /sys and /dev, and the environment is that of a login, with
# CI, QUABEL_PROCESSORS, QUABEL_STAGES and TMPDIR as the caller has them
# (given as words, which sudo keeps, where it would drop them from the
# environment).
in_root() {
  local root=$1 kept=("CI=${CI:-}")
  shift
  [ -z "${QUABEL_PROCESSORS+named}" ] || kept+=("QUABEL_PROCESSORS=$QUABEL_PROCESSORS")
  [ -z "${QUABEL_STAGES+named}" ] || kept+=("QUABEL_STAGES=$QUABEL_STAGES")
  # TMPDIR where the root has that folder too.
  [ -z "${TMPDIR+set}" ] || [ ! -d "$root$TMPDIR" ] || kept+=("TMPDIR=$TMPDIR")
  # shellcheck disable=SC2016
  $sudo unshare --mount --pid --fork --propagation private bash -euo pipefail -c '
    root=$1 kept=$2
    shift 2
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    readarray -t kept <<< "$kept"
    exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb "${kept[@]}" \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -euo pipefail -c "$*"
  ' _ "$root" "$(printf '%s\n' "${kept[@]}")" "$@"
}

# A fresh root of a release, made by mmdebstrap, with the packages named
# after it installed as on a fresh machine (apt-get's options before them)
# and this repository cloned into /root/quabel.
make_root() {
  local release=$1 root=$2 started
  shift 2
  started=$(date +%s)
  install_group "the Debian root's maker"
  install_group "Debian's package tools"
  echo "== $release: making a root with mmdebstrap"
  # dpkg does not sync each file that it unpacks (force-unsafe-io): the root
  # lives for one run, and the test command installs some 800 packages there.
  debian_root "$release" "$root" --dpkgopt=force-unsafe-io
  $sudo cp /etc/resolv.conf "$root/etc/resolv.conf"
  # Nor does man-db index the manual pages after each install (the checks
  # read a page by its file, with man -l).
  echo "== $release: apt-get install $* (root made in $(( $(date +%s) - started )) s)"
  in_root "$root" "echo 'man-db man-db/auto-update boolean false' | debconf-set-selections &&
    apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $* >/dev/null"
  $sudo git clone --quiet "$top" "$root/root/quabel"
}

prepare() {
  local release=$1 root=$2 started
  started=$(date +%s)
  make_root "$release" "$root" git g++ cmake libgtest-dev
  echo "== $release: what the test command needs (the README's packages in by $(( $(date +%s) - started )) s)"
  in_root "$root" "cd /root/quabel && before=\$(dpkg-query -W -f '.\n' | wc -l) && $test_command --install-only &&
    echo \"== $release: the test command installed \$(( \$(dpkg-query -W -f '.\n' | wc -l) - before )) packages\""
  echo "== $release: root prepared in $(( $(date +%s) - started )) s"
}

# The README's block of commands that holds the line given, its lines.
readme_block() {
  local folder blocks block
  folder=$(mktemp -d)
  blocks=$(markdown_blocks README.md sh "$folder")
  for ((block = 1; block <= blocks; block++)); do
    ! grep -qE -- "$1" "$folder/$block" || { cat "$folder/$block"; break; }
  done
  rm -rf "$folder"
}

# A recipe of the README, followed word for word in a fresh root, its
# questions answered yes as a user answers them: "clang", the plain build
# and the quick test for Clang in a root with clang and without g++ or gcc;
# or a processor's name, the one-processor recipe, on a root with what a
# fresh machine has (for another processor than armhf, the recipe's words
# for it: its name, and its line of packages as the kernels' script prints
# it).
try_recipe() {
  local release=$1 root=$2 recipe=$3 commands started
  started=$(date +%s)
  if [ "$recipe" = clang ]; then
    make_root "$release" "$root" --no-install-recommends git ca-certificates clang cmake make libgtest-dev \
      groff-base binutils sudo
    in_root "$root" "! command -v g++ && ! command -v gcc" >/dev/null ||
      { echo "== $release: the root for clang has g++ or gcc" >&2; return 1; }
    commands="$build_and_run"$'\n'$(readme_block ' --preset clang ')
  else
    make_root "$release" "$root" git g++ cmake libgtest-dev sudo
    commands=$(readme_block '^bash scripts/kernels\.sh armhf$')
    local packages="sudo apt install \$(bash scripts\/kernels.sh --packages $recipe)"
    [ "$recipe" = armhf ] ||
      commands=$(sed -e "s/^sudo apt install .*/$packages/" -e "s/armhf/$recipe/g" <<< "$commands")
  fi
  [ -n "$commands" ] || { echo "the README has no recipe for $recipe" >&2; return 1; }
  echo "== $release: the recipe for $recipe:"
  sed 's/^/    /' <<< "$commands"
  in_root "$root" "cd /root/quabel && $commands" < <(yes)
  echo "== $release: the recipe for $recipe passed in $(( $(date +%s) - started )) s"
}

run_commands() {
  local release=$1 root=$2 started
  started=$(date +%s)
  echo "== $release: $build_and_run"
  in_root "$root" "cd /root/quabel && ($build_and_run) > /tmp/build-and-run.out &&
    tail -c \$(wc -c < tests/demo/expected_output.txt) /tmp/build-and-run.out | cmp - tests/demo/expected_output.txt"
  echo "== $release: the build-and-run command ends with the expected $(wc -c < tests/demo/expected_output.txt) bytes"
  echo "== $release: $test_command"
  in_root "$root" "cd /root/quabel && $test_command"
  echo "== $release: both commands in $(( $(date +%s) - started )) s"
}

remove() {
  $sudo rm -rf --one-file-system "$1"
}

release=${1:-trixie}
root=$(mktemp -d "/var/tmp/quabel-$release-XXXXXX")
trap 'remove "$root"' EXIT
if [ "${2:-}" = --recipe ]; then
  try_recipe "$release" "$root" "$3"
else
  prepare "$release" "$root"
  run_commands "$release" "$root"
fi

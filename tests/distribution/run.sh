#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Tries the README's two commands on a fresh Debian system: makes a minimal
# root of the release with mmdebstrap from Debian's own archive, installs
# there with apt-get only what the README asks a user to install (git, g++,
# cmake, libgtest-dev), clones this repository's HEAD into it, and runs the
# build-and-run command, whose output must end with the expected bytes, then
# the test command. Needs root (or
# sudo) and the network; installs mmdebstrap if it is missing. The root is
# removed afterwards.
# Usage: bash tests/distribution/run.sh [release]   (trixie unless named)
set -Eeuo pipefail
cd "$(dirname "$0")/../.."
top=$PWD
release=${1:-trixie}
mirror=${QUABEL_DEBIAN_MIRROR:-http://deb.debian.org/debian}

# The README's two commands, run as they stand there.
build_and_run='cmake -S . -B build && cmake --build build && ./build/quabel'
test_command='bash tests/run.sh'
for command in "$build_and_run" "$test_command"; do
  grep -qxF "$command" README.md || { echo "the README does not give: $command" >&2; exit 1; }
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
if ! command -v mmdebstrap >/dev/null 2>&1; then
  $sudo apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null
fi

root=$(mktemp -d "/var/tmp/quabel-$release-XXXXXX")
trap '$sudo rm -rf --one-file-system "$root"' EXIT
started=$(date +%s)
echo "== $release: making a root with mmdebstrap"
$sudo mmdebstrap --quiet --variant=minbase "$release" "$root" "$mirror"
$sudo cp /etc/resolv.conf "$root/etc/resolv.conf"
$sudo git clone --quiet "$top" "$root/root/quabel"
echo "== $release: root made in $(( $(date +%s) - started )) s"

# In a mount and process namespace of its own, which ends with the run: the
# root is a mount point as a machine's root is, with /proc, /sys and /dev.
$sudo unshare --mount --pid --fork --propagation private bash -euo pipefail -c '
  root=$1
  mount --bind "$root" "$root"
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb CI="${CI:-}" \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -euo pipefail -c "
      echo \"== $2: apt-get install git g++ cmake libgtest-dev\"
      apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq git g++ cmake libgtest-dev >/dev/null
      cd /root/quabel
      echo \"== $2: $3\"
      ($3) > /tmp/build-and-run.out
      tail -c 310 /tmp/build-and-run.out | cmp - tests/demo/expected_output.txt
      echo \"== $2: the build-and-run command ends with the expected 310 bytes\"
      echo \"== $2: $4\"
      $4"
' _ "$root" "$release" "$build_and_run" "$test_command"
echo "== $release: $(( $(date +%s) - started )) s"

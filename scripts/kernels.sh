#!/usr/bin/env bash
# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Debian's kernels that run the tests of other processors (cmake/kernels.txt),
# each unpacked from the system's archive, never installed, into a folder
# of its own, KERNELS/NAME, with its modules' dependencies worked out
# (depmod), for tests/drivers/guest.sh to boot. Where the archive has no
# such kernel, KERNELS/NAME.none says so, and the processors go on under
# qemu-user. KERNELS is QUABEL_KERNELS, else ~/.cache/quabel/kernels.
# Sourced by tests/run.sh, or run: bash scripts/kernels.sh [PROCESSOR ...]
# unpacks the kernels of the processors named (of every processor whose
# toolchain file names one where none is named) and prints the folder;
# bash scripts/kernels.sh --folder prints the folder alone.

kernels_table=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)/kernels.txt

kernels_folder() {
  echo "${QUABEL_KERNELS:-$HOME/.cache/quabel/kernels}"
}

# A field of a kernel's row: 1 its name ... 8 qemu's machine.
kernel_field() {
  awk -F '|' -v name="$1" -v field="$2" '
    /^[^#]/ { gsub(/^ +| +$/, "", $1) } $1 == name { f = $field; gsub(/^ +| +$/, "", f); print f; found = 1 }
    END { exit !found }' "$kernels_table"
}

# The kernel that a processor's toolchain file names, if any.
processor_kernel() {
  toolchain_setting "$1" QUABEL_KERNEL
}

# Downloads into a folder the package of the kernel itself, on which the
# named one depends, and names it.
kernel_download() {
  local package=$1 work=$2 image
  image=$(apt-cache depends "$package" | awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }') ||
    { echo "apt-cache depends $package failed" > "$work/download.log"; return 1; }
  [ -n "$image" ] || { echo "$package depends on no linux-image package" > "$work/download.log"; return 1; }
  (cd "$work" && LC_ALL=C apt-get download -q "$image" >/dev/null 2>download.log) || return 1
  echo "$image"
}

# Unpacks a kernel where it is not yet; 1 where the archive has none.
kernel_fetch() {
  local name=$1 package folder status work image
  folder=$(kernels_folder)
  [ ! -d "$folder/$name" ] || return 0
  package=$(kernel_field "$name" 2):$name
  mkdir -p "$folder"
  status=0
  packages_look_up "$package" || status=$?
  if [ "$status" -eq 1 ]; then
    echo "this system's archive has no $package" > "$folder/$name.none"
    echo "== kernel $name: this system's archive has no $package: its processors run under qemu-user"
    return 0
  fi
  [ "$status" -eq 0 ] || { echo "kernels: cannot look up $package" >&2; return 1; }
  rm -f "$folder/$name.none"
  work=$(mktemp -d "$folder/$name.XXXXXX")
  # Lists older than the archive name a kernel that it no longer has: read
  # anew, once in a run (a second kernel that fails is tried again on the
  # lists read for the first).
  # A file that the archive lists and does not serve (404, read in English)
  # is a kernel that it has not: seen for Debian 13's s390x kernel on this
  # project's archive. Any other failure fails.
  if ! image=$(kernel_download "$package" "$work"); then
    [ -n "${kernels_lists_read_anew:-}" ] || packages_refreshed=""
    kernels_lists_read_anew=1
    if ! packages_refresh || ! image=$(kernel_download "$package" "$work"); then
      if grep -q ' 404 \+Not Found' "$work/download.log"; then
        echo "this system's archive lists the kernel of $package and serves no file for it" > "$folder/$name.none"
        echo "== kernel $name: $(cat "$folder/$name.none") (404): its processors run under qemu-user"
        rm -rf "$work"
        return 0
      fi
      cat "$work/download.log" >&2
      echo "kernels: cannot download the kernel of $package" >&2
      rm -rf "$work"
      return 1
    fi
  fi
  dpkg-deb -x "$work"/*.deb "$work/root" && rm -f "$work"/*.deb "$work/download.log" ||
    { echo "kernels: cannot unpack $image" >&2; rm -rf "$work"; return 1; }
  # Debian 13's package has its modules in /usr/lib/modules alone; depmod
  # and modprobe, given the folder, look in lib/modules.
  [ -e "$work/root/lib" ] || ln -s usr/lib "$work/root/lib"
  PATH=$PATH:/usr/sbin:/sbin depmod -b "$work/root" "$(ls "$work/root/lib/modules")" ||
    { echo "kernels: depmod failed for $image" >&2; rm -rf "$work"; return 1; }
  mv "$work/root" "$folder/$name"
  rmdir "$work"
  echo "== kernel $name: $image unpacked into $folder/$name"
}

# Run, not sourced; and not sourced again by processors.sh, which this run
# sources and which sources this file.
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${#BASH_SOURCE[@]}" -eq 1 ]; then
  set -euo pipefail
  [ "${1:-}" != --folder ] || { kernels_folder; exit 0; }
  cd "$(dirname "$0")/.."
  source scripts/packages.sh
  source scripts/processors.sh
  processors=("$@")
  [ $# -gt 0 ] || mapfile -t processors < <(cross_processors)
  for processor in "${processors[@]}"; do
    kernel=$(processor_kernel "$processor")
    [ -z "$kernel" ] || kernel_fetch "$kernel"
  done
  kernels_folder
fi

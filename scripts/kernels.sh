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
# installs what unpacks and boots a kernel (the installer's group "the
# kernels' tools"), unpacks the kernels of the processors named (of every
# processor whose toolchain file names one where none is named) and prints
# the folder; bash scripts/kernels.sh --folder prints the folder alone,
# bash scripts/kernels.sh --row NAME a kernel's row of cmake/kernels.txt, a
# field a line, its name first, and bash scripts/kernels.sh --packages
# PROCESSOR the packages that the processor's preset needs.

kernels_table=$(cd "$(dirname "${BASH_SOURCE[0]}")/../cmake" && pwd)/kernels.txt
source "$(dirname "${BASH_SOURCE[0]}")/table.sh"

kernels_folder() {
  echo "${QUABEL_KERNELS:-$HOME/.cache/quabel/kernels}"
}

# A field of a kernel's row, by the name that the table's first row gives
# it; fails where the table has no such kernel or field.
kernel_field() {
  local value
  value=$(table "$kernels_table" kernel="$1" "$2") && [ -n "$value" ] && echo "$value"
}

# A kernel's row, a field a line: its name, a blank, its value.
kernel_row() {
  local names values
  mapfile -t names < <(table_header "$kernels_table")
  values=$(table "$kernels_table" kernel="$1" "${names[@]}") && [ -n "$values" ] || return 1
  paste -d ' ' <(printf '%s\n' "${names[@]}") <(tr '\t' '\n' <<< "$values")
}

# The kernel that a processor's toolchain file names, if any.
processor_kernel() {
  toolchain_setting "$1" QUABEL_KERNEL
}

# Downloads into a folder the package of the kernel itself, on which the
# named one depends, and names it; where that package holds no image
# (Debian 14's), also the packages that it depends on for its image, its
# modules and the lists of them that depmod reads (modules.builtin and
# modules.order, in linux-base-VERSION). apt is given kernel_apt's options.
kernel_download() {
  local package=$1 work=$2 image parts architecture=""
  # The packages it depends on are of its architecture, as it is.
  [[ "$package" != *:* ]] || architecture=:${package#*:}
  image=$(kernel_depends "$package") || { echo "apt-cache show $package failed" > "$work/download.log"; return 1; }
  image=$(grep -m 1 '^linux-image-' <<< "$image" || true)
  [ -n "$image" ] || { echo "$package depends on no linux-image package" > "$work/download.log"; return 1; }
  image+=$architecture
  echo "$image" > "$work/asked"
  (cd "$work" && LC_ALL=C apt-get "${kernel_apt[@]}" download -q "$image" >/dev/null 2>download.log) || return 1
  if ! dpkg-deb -c "$work"/*.deb | awk '/\/vmlinu[xz]/ { found = 1 } END { exit !found }'; then
    parts=$(kernel_depends "$image") || { echo "apt-cache show $image failed" > "$work/download.log"; return 1; }
    parts=$(grep '^linux-\(base\|binary\|modules\)-' <<< "$parts" | sed "s/\$/$architecture/" || true)
    [ -n "$parts" ] || { echo "$image has no image and depends on none" > "$work/download.log"; return 1; }
    echo "$parts" > "$work/asked"
    # shellcheck disable=SC2086
    (cd "$work" && LC_ALL=C apt-get "${kernel_apt[@]}" download -q $parts >/dev/null 2>download.log) || return 1
  fi
  echo "$image"
}

# Whether the archive lists a file of the download that failed in $work
# (its packages in $work/asked) and serves none for it. apt-get says so in
# words alone; its own acquire method, asked for each file again with
# apt's configuration, says it in a field of its protocol
# (FailReason: HttpError404).
kernel_unserved() {
  local work=$1 uri answer
  while read -r uri _; do
    uri=${uri#\'}
    uri=${uri%\'}
    [ -x "/usr/lib/apt/methods/${uri%%:*}" ] || return 1
    answer=$(kernel_method_answer "${uri%%:*}" "$uri" "$work/unserved.deb") || return 1
    rm -f "$work/unserved.deb"
    ! grep -qx 'FailReason: HttpError404' <<< "$answer" || return 0
  done <<< "$(cd "$work" && xargs apt-get "${kernel_apt[@]}" download --print-uris < asked)"
  return 1
}
# The fields of the answer of apt's acquire method for SCHEME to a request
# for URI into FILE: its first message that ends the request (201 done, 400
# failed). The method is given apt's configuration, as apt gives it, and
# downloads as the caller, as apt-get download does.
kernel_method_answer() {
  local line code="" answer=""
  coproc method { exec "/usr/lib/apt/methods/$1" 2>/dev/null; }
  { echo "601 Configuration"
    apt-config "${kernel_apt[@]}" dump --format 'Config-Item: %f=%v%n'
    echo "Config-Item: APT::Sandbox::User=$(id -un)"
    echo
    printf '600 URI Acquire\nURI: %s\nFilename: %s\n\n' "$2" "$3"; } >&"${method[1]}"
  while IFS= read -r -t 600 line <&"${method[0]}"; do
    if [ -z "$code" ]; then
      code=${line%% *} answer=$line
    elif [ -n "$line" ]; then
      answer+=$'\n'$line
    elif [ "$code" = 201 ] || [ "$code" = 400 ]; then
      break
    else
      code="" answer=""
    fi
  done
  # shellcheck disable=SC2154 # coproc method sets method_PID
  kill "$method_PID" 2>/dev/null || true
  wait "$method_PID" 2>/dev/null || true
  [ "$code" = 201 ] || [ "$code" = 400 ] || return 1
  echo "$answer"
}

# The packages that a package depends on, a name a line, as its Depends
# field gives them (apt-cache show, with kernel_apt's options), the first of
# alternatives, without versions; fails where apt-cache does.
kernel_depends() {
  local shown
  shown=$(apt-cache "${kernel_apt[@]}" show --no-all-versions "$1") || return
  awk '/^Depends: / { sub(/^Depends: /, ""); n = split($0, parts, /, /)
      for (i = 1; i <= n; i++) { split(parts[i], words, / /); print words[1] }; exit }' <<< "$shown"
}

# apt's options for the kernels of a suite of the system's archive other
# than the system's own (kernel_apt, empty for the system's own): a source
# list of the suite alone, for the kernel's architecture alone, read into a
# folder of lists of its own in WORK; the system's sources and lists stay
# as they are. Fails, saying why, where apt cannot read the suite.
kernel_suite() {
  local suite=$1 architecture=$2 work=$3 mirror
  mirror=$(packages_mirror) || return 1
  [ -n "$mirror" ] || { echo "kernels: this system's apt names no archive of its release" >&2; return 1; }
  mkdir -p "$work/parts" "$work/lists/partial"
  echo "deb [arch=$architecture signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" \
    > "$work/sources.list"
  kernel_apt=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
    -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
    -o "APT::Architecture=$architecture" -o "APT::Architectures::=$architecture" -o "Acquire::Languages=none")
  packages_quietly "kernels: apt-get update failed for $mirror $suite $architecture" \
    env LC_ALL=C apt-get "${kernel_apt[@]}" update -q
}

# Unpacks a kernel where it is not yet; where the archive has none, or
# not the firmware that starts it, says so in NAME.none.
kernel_fetch() {
  local name=$1 package suite="" firmware folder status work image deb lists
  folder=$(kernels_folder)
  [ ! -d "$folder/$name" ] || return 0
  # That the archive has none stands until apt's lists are read anew: the
  # test command asks again neither in a run after the one that installed
  # what it needs nor in a later one.
  if [ -e "$folder/$name.none" ]; then
    lists=$(packages_lists) || return 1
    if [ -z "$(find "$lists" -maxdepth 1 -name '*Release' -newer "$folder/$name.none")" ]; then
      echo "== kernel $name: $(cat "$folder/$name.none"), as apt's lists said before:" \
        "its processors run under qemu-user"
      return 0
    fi
  fi
  package=$(kernel_field "$name" package)
  [[ "$package" != */* ]] || { suite=${package#*/}; package=${package%/*}; }
  package=$package:$name
  firmware=$(kernel_field "$name" firmware)
  firmware=${firmware#* }
  mkdir -p "$folder"
  rm -f "$folder/$name.none"
  if [ "$firmware" != - ]; then
    status=0
    packages_look_up "$firmware" || status=$?
    [ "$status" -lt 2 ] || { echo "kernels: cannot look up $firmware" >&2; return 1; }
    if [ "$status" -eq 1 ]; then
      kernel_none "$name" "this system's archive has no $firmware, the firmware that starts the kernel"
      return 0
    fi
  fi
  work=$(mktemp -d "$folder/$name.XXXXXX")
  kernel_apt=()
  status=0
  if [ -n "$suite" ]; then
    kernel_suite "$suite" "$name" "$work/apt" || { rm -rf "$work"; return 1; }
    packages_shown "$package" "${kernel_apt[@]}" || status=$?
  else
    packages_look_up "$package" || status=$?
  fi
  if [ "$status" -eq 1 ]; then
    rm -rf "$work"
    kernel_none "$name" "this system's archive has no $package${suite:+ in $suite}"
    return 0
  fi
  [ "$status" -eq 0 ] || { echo "kernels: cannot look up $package" >&2; rm -rf "$work"; return 1; }
  # Lists older than the archive name a kernel that it no longer has: read
  # anew, once in a run (a second kernel that fails is tried again on the
  # lists read for the first); a suite's lists were read just now.
  # A file that the archive lists and does not serve (404, as apt's method
  # tells) is a kernel that it has not: seen for Debian 13's s390x kernel
  # on this project's archive. Any other failure fails.
  if ! image=$(kernel_download "$package" "$work"); then
    status=1
    if [ -z "$suite" ]; then
      [ -n "${kernels_lists_read_anew:-}" ] || packages_refreshed=""
      kernels_lists_read_anew=1
      ! packages_refresh || ! image=$(kernel_download "$package" "$work") || status=0
    fi
    if [ "$status" -ne 0 ]; then
      if kernel_unserved "$work"; then
        rm -rf "$work"
        kernel_none "$name" "this system's archive lists the kernel of $package and serves no file for it" "(404)"
        return 0
      fi
      cat "$work/download.log" >&2
      echo "kernels: cannot download the kernel of $package" >&2
      rm -rf "$work"
      return 1
    fi
  fi
  for deb in "$work"/*.deb; do
    dpkg-deb -x "$deb" "$work/root" || { echo "kernels: cannot unpack $deb" >&2; rm -rf "$work"; return 1; }
  done
  rm -rf "$work"/*.deb "$work/download.log" "$work/asked" "$work/apt"
  # Debian 13's package has its modules in /usr/lib/modules alone; depmod
  # and modprobe, given the folder, look in lib/modules.
  [ -e "$work/root/lib" ] || ln -s usr/lib "$work/root/lib"
  PATH=$PATH:/usr/sbin:/sbin depmod -b "$work/root" "$(ls "$work/root/lib/modules")" ||
    { echo "kernels: depmod failed for $image" >&2; rm -rf "$work"; return 1; }
  mv "$work/root" "$folder/$name"
  rmdir "$work"
  echo "== kernel $name: $image${suite:+ from $suite} unpacked into $folder/$name"
}

# The packages that a processor's preset asks for, on one line, as apt-get
# install takes them: its cross compiler, GoogleTest's sources, the
# qemu-system and the firmware of its kernel (the first of the row's qemu
# packages that the archive has), and its qemu-user, which runs its
# programs where there is no kernel, or where the archive lists one and
# serves no file. The kernels' tools are this script's own to install.
kernel_packages() {
  local processor=$1 kernel choices choice firmware qemu packages
  packages=$(compiler_line "$(toolchain_setting "$processor" QUABEL_TRIPLET)")
  packages="${packages#* } googletest"
  kernel=$(processor_kernel "$processor")
  if [ -n "$kernel" ]; then
    choices=$(kernel_field "$kernel" qemu_package)
    choice=${choices%%,*}
    if [[ "$choices" == *,* ]] && command -v apt-cache >/dev/null 2>&1; then
      for qemu in ${choices//,/ }; do
        # A package that is only another's name shows no record.
        if apt-cache show --no-all-versions "$qemu" 2>/dev/null | grep '^Package: ' >/dev/null; then
          choice=$qemu
          break
        fi
      done
    fi
    packages+=" $choice"
    firmware=$(kernel_field "$kernel" firmware)
    [ "$firmware" = - ] || packages+=" ${firmware#* }"
  fi
  [ -z "$(toolchain_setting "$processor" QUABEL_QEMU_NAME)" ] || packages+=" qemu-user"
  echo "$packages"
}

# Says in NAME.none, and here, why a kernel's processors run under
# qemu-user; what follows the reason is said here alone.
kernel_none() {
  echo "$2" > "$(kernels_folder)/$1.none"
  echo "== kernel $1: $2${3:+ $3}: its processors run under qemu-user"
}

# Run, not sourced; and not sourced again by processors.sh, which this run
# sources and which sources this file.
if [ "${BASH_SOURCE[0]}" = "$0" ] && [ "${#BASH_SOURCE[@]}" -eq 1 ]; then
  set -euo pipefail
  [ "${1:-}" != --folder ] || { kernels_folder; exit 0; }
  if [ "${1:-}" = --row ]; then
    kernel_row "$2" || { echo "kernels: cmake/kernels.txt has no kernel $2" >&2; exit 1; }
    exit 0
  fi
  cd "$(dirname "$0")/.."
  source scripts/packages.sh
  source scripts/processors.sh
  if [ "${1:-}" = --packages ]; then
    [ $# -eq 2 ] && [ -f "cmake/$2.cmake" ] ||
      { echo "kernels: usage: bash scripts/kernels.sh --packages PROCESSOR (a cmake/PROCESSOR.cmake)" >&2; exit 2; }
    kernel_packages "$2"
    exit 0
  fi
  processors=("$@")
  [ $# -gt 0 ] || mapfile -t processors < <(cross_processors)
  kernels=$(for processor in "${processors[@]}"; do processor_kernel "$processor"; done | sort -u)
  [ -z "$kernels" ] || install_group "the kernels' tools"
  for kernel in $kernels; do
    kernel_fetch "$kernel"
  done
  kernels_folder
fi

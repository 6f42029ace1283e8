# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# A fresh Debian root for the checks that run in one (the README's
# commands, Debian's tools), made by mmdebstrap from the archive as this
# system's apt reads it. Sourced after scripts/packages.sh.

# debian_root RELEASE TARGET [OPTION ...] makes a minimal root of the
# release in TARGET, a folder or a tarball, with mmdebstrap's options
# given. Where this apt takes the archive's Release files after the date
# until which they say they are valid (a copy of the archive frozen on a
# day), so does the root's.
debian_root() {
  local release=$1 target=$2 valid_until="" options=() mirror
  shift 2
  eval "$(apt-config shell valid_until Acquire::Check-Valid-Until/b)"
  [ "$valid_until" != false ] || options+=('--aptopt=Acquire::Check-Valid-Until "false"')
  mirror=$(packages_mirror) || return
  # shellcheck disable=SC2086
  $(packages_sudo) mmdebstrap --quiet --variant=minbase "${options[@]}" "$@" "$release" "$target" $mirror
}

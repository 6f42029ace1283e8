# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The one reader of the Debian releases' table (releases.txt) and of the
# system's own release (/etc/os-release). Sourced.

releases_table=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/releases.txt
source "${releases_table%/*}/table.sh"

# This system's codename (VERSION_CODENAME), or nothing on a system that
# gives none.
system_codename() {
  (. /etc/os-release && echo "${VERSION_CODENAME:-}")
}

# A field of a release's row of releases.txt (version, ci, stages, gcc,
# clang, oldest_gcc, newest_clang), the release named by the field given
# third (release, its codename, by default) as the value given second
# (this system's codename by default): "-" where the table has no such
# release.
release_field() {
  local key=${2:-} value
  [ -n "$key" ] || key=$(system_codename)
  value=$(table "$releases_table" "${3:-release}=$key" "$1") || return
  echo "${value:--}"
}

# The codenames of the releases whose field given first has the value given
# second, a line each, in the table's order; of every release where no
# field is given.
releases_where() {
  if [ -n "${1:-}" ]; then
    table "$releases_table" "$1=${2:-}" release
  else
    table "$releases_table" release
  fi
}

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The one reader of the Debian releases' table (releases.txt) and of the
# system's own release (/etc/os-release). Sourced.

releases_table=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/releases.txt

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
  local key=${2:-} by=${3:-release}
  [ -n "$key" ] || key=$(system_codename)
  awk -F' *[|] *' -v key="$key" -v field="$1" -v by="$by" '
    /^#/ || !NF { next }
    !named { for (i = 1; i <= NF; i++) { if ($i == field) at = i; if ($i == by) keyed = i }
      named = 1; if (!at || !keyed) exit 1; next }
    $keyed == key { value = $at }
    END { if (at && keyed) print value == "" ? "-" : value; else exit 1 }' "$releases_table" ||
    { echo "releases: releases.txt has no field $1 or $by" >&2; return 1; }
}

# The codenames of the releases whose field given first has the value given
# second, a line each, in the table's order; of every release where no
# field is given.
releases_where() {
  awk -F' *[|] *' -v field="${1:-release}" -v value="${2:-}" '
    /^#/ || !NF { next }
    !named { for (i = 1; i <= NF; i++) if ($i == field) at = i
      named = 1; if (!at) exit 1; next }
    value == "" || $at == value { print $1 }' "$releases_table" ||
    { echo "releases: releases.txt has no field $1" >&2; return 1; }
}

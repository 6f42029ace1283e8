# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The one installer of the test command, the release and the benchmark.
# Sourced; `install_group NAME` installs a group of package_groups.txt, and
# `install_lines NAME` one whose lines of "tool package" come on standard
# input (a group that a script computes). Either installs, with apt-get, the
# packages whose tool is missing. A tool is a command, or a file where it
# begins with /. Each package is named
# once; one that the release's archive does not have is left out, with a
# line that says so, and whatever needs it says why it cannot run. The
# group's line gives its time. apt's own words are shown only on a failure.
# A package of another architecture, name:arch (musl-dev:s390x), has that
# architecture added to dpkg's first.

packages_groups=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/package_groups.txt

install_group() {
  grep -qxF "[$1]" "$packages_groups" || { echo "no group [$1] in $packages_groups" >&2; return 1; }
  awk -v group="[$1]" '/^\[/ { inside = ($0 == group); next } inside && NF && !/^#/' "$packages_groups" |
    install_lines "$1"
}

install_lines() {
  local group=$1 missing=() absent=() tool package
  while read -r tool package; do
    [ -n "$tool" ] || continue
    if [[ "$tool" == /* ]]; then
      [ -e "$tool" ] && continue
    else
      command -v "$tool" >/dev/null 2>&1 && continue
    fi
    [[ " ${missing[*]} ${absent[*]} " == *" $package "* ]] && continue
    packages_architecture "$package"
    if ! packages_known "$package"; then
      packages_refresh
      packages_known "$package" || { absent+=("$package"); continue; }
    fi
    missing+=("$package")
  done
  [ ${#absent[@]} -eq 0 ] || echo "== $group: not in this system's archive: ${absent[*]}"
  [ ${#missing[@]} -gt 0 ] || return 0
  local started log
  started=$(date +%s)
  echo "== installing $group: ${missing[*]}"
  packages_refresh
  log=$(mktemp)
  DEBIAN_FRONTEND=noninteractive $(packages_sudo) apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    >"$log" 2>&1 || { cat "$log"; rm -f "$log"; return 1; }
  rm -f "$log"
  echo "== installing $group: $(( $(date +%s) - started )) s"
}

# Whether the archive has a package of exactly this name: apt takes a name
# with "+" in it for a pattern where no package has it (g++-11 on Debian 13).
# The list is read whole, so that apt-cache never writes into a closed pipe.
packages_known() {
  if [[ "$1" == *:* ]]; then
    apt-cache show "$1" >/dev/null 2>&1
    return
  fi
  local names
  names=$(apt-cache pkgnames "$1" 2>/dev/null) || return 1
  grep -qxF -- "$1" <<< "$names"
}

# The architecture of a package named name:arch, added to dpkg's where it is
# foreign and missing; apt's lists are then fetched again, with its packages.
packages_architecture() {
  [[ "$1" == *:* ]] || return 0
  local architecture=${1#*:}
  [ "$architecture" != "$(dpkg --print-architecture)" ] || return 0
  dpkg --print-foreign-architectures | grep -qxF -- "$architecture" && return 0
  $(packages_sudo) dpkg --add-architecture "$architecture"
  packages_refreshed=""
}

# sudo, unless this is root already.
packages_sudo() {
  [ "$(id -u)" -eq 0 ] || echo sudo
}

# apt's lists, fetched once per run.
packages_refresh() {
  [ -z "${packages_refreshed:-}" ] || return 0
  $(packages_sudo) apt-get update -qq >/dev/null
  packages_refreshed=1
}

# The packages that a control file's build dependencies name and this system
# lacks, as dpkg reads them: dpkg-checkbuilddeps names what is missing, and
# fails exactly then, so its words are read whatever its status, in English.
# It says "Unmet build dependencies" on Debian 12 and "unmet build
# dependencies" on 13. The first of alternatives is taken; versions and
# profiles are left to apt.
unmet_build_dependencies() {
  { LC_ALL=C.UTF-8 LANGUAGE='' dpkg-checkbuilddeps "$1" 2>&1 || true; } |
    sed -n 's/^.*[Uu]nmet build dependencies: //p' | sed 's/ ([^)]*)//g; s/ <[^>]*>//g; s/ | [^ ]*//g'
}

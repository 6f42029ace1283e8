# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The one installer of the test command, the release and the benchmark.
# Sourced; `install_group NAME` installs a group of package_groups.txt, and
# `install_lines NAME` one whose lines of "tool package" come on standard
# input (a group that a script computes). Either installs, with apt-get, the
# packages whose tool is missing. A tool is a command, or a file where it
# begins with /. Each package is named once; one that this system's archive
# does not have is left out, with a line that says so, and whatever needs it
# says why it cannot run. The group's line gives its time. apt's own words
# are shown only on a failure, which names what failed.
# A package of another architecture, name:arch (musl-dev:s390x), has that
# architecture added to dpkg's first, where the archive has the
# architecture, and taken off again where the package is not there after
# all: the machine keeps no architecture for a package it cannot have.
# apt's lists are fetched once per run, and again only after an
# architecture is added, whose lists are new.

packages_groups=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/package_groups.txt

install_group() {
  grep -qxF "[$1]" "$packages_groups" ||
    { echo "installer: no group [$1] in $packages_groups" >&2; return 1; }
  install_lines "$1" <<< "$(awk -v group="[$1]" '/^\[/ { inside = ($0 == group); next } inside && NF && !/^#/' \
    "$packages_groups")"
}

install_lines() {
  local group=$1 missing=() absent=() tool package
  while read -r tool package; do
    [ -n "$tool" ] || continue
    packages_tool_present "$tool" && continue
    [[ " ${missing[*]} ${absent[*]} " == *" $package "* ]] && continue
    if packages_available "$package"; then
      missing+=("$package")
    else
      absent+=("$package")
    fi
  done
  [ ${#absent[@]} -eq 0 ] || echo "== $group: not in this system's archive: ${absent[*]}"
  [ ${#missing[@]} -gt 0 ] || return 0
  local started log
  started=$(date +%s)
  echo "== installing $group: ${missing[*]}"
  packages_refresh
  log=$(mktemp)
  if ! DEBIAN_FRONTEND=noninteractive $(packages_sudo) apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "installer: apt-get install failed for $group: ${missing[*]}" >&2
    return 1
  fi
  rm -f "$log"
  echo "== installing $group: $(( $(date +%s) - started )) s"
}

# Whether a tool is here: a command, or a file where it begins with /.
packages_tool_present() {
  if [[ "$1" == /* ]]; then
    [ -e "$1" ]
  else
    command -v "$1" >/dev/null 2>&1
  fi
}

# Whether this system's archive has a package: apt's lists are fetched
# where they do not know it yet. A package of another architecture has it
# added first, and taken off again where the package is not there.
packages_available() {
  local package=$1 architecture added=""
  if [[ "$package" == *:* ]]; then
    architecture=${package#*:}
    packages_archive_architectures | grep -qxF -- "$architecture" || return 1
    if packages_architecture_foreign_and_missing "$architecture"; then
      $(packages_sudo) dpkg --add-architecture "$architecture" ||
        { echo "installer: dpkg --add-architecture $architecture failed" >&2; return 1; }
      added=$architecture
      packages_refreshed=""
    fi
  fi
  packages_known "$package" && return 0
  packages_refresh || return 1
  packages_known "$package" && return 0
  if [ -n "$added" ]; then
    $(packages_sudo) dpkg --remove-architecture "$added" ||
      { echo "installer: dpkg --remove-architecture $added failed" >&2; return 1; }
  fi
  return 1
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

# The architectures of the archives that apt fetches from, as their Release
# files list them: what dpkg may be given. The lists are fetched first where
# there are none.
packages_archive_architectures() {
  local lists="" releases
  eval "$(apt-config shell lists Dir::State::lists/d)"
  releases=$(find "$lists" -maxdepth 1 -name '*Release' 2>/dev/null)
  if [ -z "$releases" ]; then
    packages_refresh || return 1
    releases=$(find "$lists" -maxdepth 1 -name '*Release')
  fi
  # shellcheck disable=SC2086
  sed -n 's/^Architectures: //p' $releases | tr ' ' '\n' | sort -u
}

# Whether an architecture is neither dpkg's own nor one it already has.
packages_architecture_foreign_and_missing() {
  [ "$1" != "$(dpkg --print-architecture)" ] && ! dpkg --print-foreign-architectures | grep -qxF -- "$1"
}

# sudo, unless this is root already.
packages_sudo() {
  [ "$(id -u)" -eq 0 ] || echo sudo
}

# apt's lists, fetched once per run (and again after an architecture is
# added). It must be called in the shell that installs, not in a pipe's
# subshell, for the run to remember it.
packages_refresh() {
  [ -z "${packages_refreshed:-}" ] || return 0
  local log
  log=$(mktemp)
  if ! $(packages_sudo) apt-get update -qq >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "installer: apt-get update failed" >&2
    return 1
  fi
  rm -f "$log"
  packages_refreshed=1
}

# The archive from which this system's apt fetches Debian's own release, as
# its sources name it; nothing where it has none, and the tool that makes a
# Debian root takes its own default.
packages_mirror() {
  local release
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(LABEL)' 2>/dev/null |
    awk -v release="$release" '$2 == release && $3 == "Debian" { print $1; exit }'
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

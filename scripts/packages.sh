# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash

# The one installer of the test command, the release and the benchmark.
# Sourced; `install_group NAME` installs a group of package_groups.txt, and
# `install_lines NAME` one whose lines of "tool package" come on standard
# input (a group that a script computes). Either installs, with apt-get, the
# packages whose tool is missing. A tool is a command, or a file where it
# begins with /; its package may be the first of several, separated by
# commas, that the archive has. Each package is named once; one that this
# system's archive, once read, does not have is left out, with a line that
# says so, and whatever needs it says why it cannot run. The group's line
# gives its time. apt's own words are shown only on a failure, which names
# what failed: any failure of apt, apt-cache or dpkg fails the group, and
# is never taken for a package that is not there.
# A package of another architecture, name:arch (musl-dev:s390x), has that
# architecture added to dpkg's first, where the archive has the
# architecture, and taken off again where nothing of it is installed after
# all: the machine keeps no architecture for a package it cannot have.
# apt's lists are fetched once per run, and again only after a group's
# architectures are added (all at once), whose lists are new.

packages_groups=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/package_groups.txt
source "${packages_groups%/*}/releases.sh"

# Whether two commands are the same program: the system's own compiler is
# a link to one of those named by their version.
same_program() {
  [ "$(readlink -f "$(command -v "$1")")" = "$(readlink -f "$(command -v "$2")")" ]
}

install_group() {
  local rows gcc clang
  rows=$(table "$packages_groups" group="$1" tool package) || return
  [ -n "$rows" ] || { echo "installer: no group [$1] in $packages_groups" >&2; return 1; }
  # @GCC@ and @CLANG@ are the versions that releases.txt gives this
  # release; a row of one that it does not give is left out.
  gcc=$(release_field oldest_gcc) clang=$(release_field newest_clang)
  install_lines "$1" <<< "$(awk -F '\t' -v gcc="$gcc" -v clang="$clang" '
    /@GCC@/ && gcc == "-" || /@CLANG@/ && clang == "-" { next }
    { gsub(/@GCC@/, gcc); gsub(/@CLANG@/, clang); print $1, $2 }' <<< "$rows")"
}

# A group that fails takes off every architecture that it added.
install_lines() {
  local architecture
  packages_added=()
  packages_install "$@" && return
  for architecture in "${packages_added[@]}"; do
    packages_take_off "$architecture" || true
  done
  return 1
}

# The work of install_lines, which takes off what it added where it fails.
packages_install() {
  local group=$1 missing=() absent=() entries=() entry tool package status
  mapfile -t entries
  # The architectures of the group's packages are added first, all of them,
  # so that apt fetches its lists once for them, not once for each.
  for entry in "${entries[@]}"; do
    read -r tool package <<< "$entry"
    [[ -n "$tool" && "$package" == *:* ]] || continue
    ! packages_tool_present "$tool" || continue
    status=0
    packages_add_architecture_of "$package" || status=$?
    [ "$status" -lt 2 ] || { echo "installer: $group cannot be installed" >&2; return 1; }
  done
  local choice chosen
  for entry in "${entries[@]}"; do
    read -r tool package <<< "$entry"
    [ -n "$tool" ] || continue
    packages_tool_present "$tool" && continue
    [[ " ${absent[*]} " == *" $package "* ]] && continue
    # The first of the packages, separated by commas, that the archive has:
    # a release that renames a package is given its new name first.
    chosen=""
    for choice in ${package//,/ }; do
      [[ " ${missing[*]} " != *" $choice "* ]] || { chosen=$choice; break; }
      status=0
      packages_look_up "$choice" || status=$?
      case $status in
        0) missing+=("$choice"); chosen=$choice; break ;;
        1) ;;
        *) echo "installer: $group cannot be installed" >&2; return 1 ;;
      esac
    done
    [ -n "$chosen" ] || absent+=("$package")
  done
  [ ${#absent[@]} -eq 0 ] || echo "== $group: not in this system's archive: ${absent[*]}"
  [ ${#missing[@]} -gt 0 ] || return 0
  local started
  started=$(date +%s)
  echo "== installing $group: ${missing[*]}"
  packages_refresh || return 1
  packages_quietly "installer: apt-get install failed for $group: ${missing[*]}" \
    packages_apt install -y -qq --no-install-recommends "${missing[@]}" || return 1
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

# Looks a package up in this system's archive: 0 where the archive has it,
# 1 where the archive was read and has it not, 2 where apt or dpkg failed
# (named), which is no answer. apt's lists are fetched where they do not
# know the package yet. A package of another architecture has it added to
# dpkg first (to packages_added, which install_lines takes off again where
# it installs nothing of it), and taken off again where the package is not
# there.
packages_look_up() {
  local package=$1 architecture="" status=0
  [[ "$package" != *:* ]] || architecture=${package#*:}
  packages_add_architecture_of "$package" || return
  packages_known "$package" || status=$?
  if [ "$status" -eq 1 ]; then
    packages_refresh || return 2
    status=0
    packages_known "$package" || status=$?
  fi
  [ "$status" -ne 1 ] || [ -z "$architecture" ] || packages_take_off "$architecture" || return 2
  return "$status"
}

# Adds the architecture of a package of another architecture (name:arch) to
# dpkg's, where the archive has it and dpkg has it not yet, to
# packages_added; apt's lists are fetched again before they are read. 0
# where dpkg has the architecture now (or the package is of its own), 1
# where the archive has not the architecture, 2 where apt or dpkg failed
# (named).
packages_add_architecture_of() {
  [[ "$1" == *:* ]] || return 0
  local architecture=${1#*:} native foreign
  packages_archive_has_architecture "$architecture" || return
  native=$(dpkg --print-architecture) || { echo "installer: dpkg --print-architecture failed" >&2; return 2; }
  foreign=$(dpkg --print-foreign-architectures) ||
    { echo "installer: dpkg --print-foreign-architectures failed" >&2; return 2; }
  [ "$architecture" != "$native" ] && ! grep -qxF -- "$architecture" <<< "$foreign" || return 0
  $(packages_sudo) dpkg --add-architecture "$architecture" ||
    { echo "installer: dpkg --add-architecture $architecture failed" >&2; return 2; }
  packages_added+=("$architecture")
  packages_refreshed=""
  packages_forget
}

# Takes an architecture that this run added off dpkg's again.
packages_take_off() {
  local architecture=$1 kept=() added
  [[ " ${packages_added[*]} " == *" $architecture "* ]] || return 0
  $(packages_sudo) dpkg --remove-architecture "$architecture" ||
    { echo "installer: dpkg --remove-architecture $architecture failed" >&2; return 1; }
  for added in "${packages_added[@]}"; do
    [ "$added" = "$architecture" ] || kept+=("$added")
  done
  packages_added=("${kept[@]}")
}

# Whether the archive has a package of exactly this name: 0 it has, 1 it has
# not, 2 apt-cache failed (named). A package of an architecture that the
# archive's Release does not list is not asked for.
packages_known() {
  [[ "$1" != *:* ]] || packages_archive_has_architecture "${1#*:}" || return
  if [ -z "$packages_read" ]; then
    packages_available packages_have || return 2
    packages_read=1
  fi
  packages_listed "$1" packages_have
}

# What the archive has (packages_have), kept until apt's lists or dpkg's
# architectures change (packages_forget): where apt keeps no cache of its
# lists, each question to apt-cache reads them all anew, the longer the
# more architectures dpkg has, and a group asks about each of its packages.
# shellcheck disable=SC2034 # read through the names that packages_listed is given
declare -gA packages_have=()
packages_read=""
packages_forget() {
  packages_read=""
}

# packages_available ARRAY OPTIONS...: every package that apt-cache, given
# the options, has in its lists, by their fields, as keys of the associative
# ARRAY: its name, of any architecture, and name:arch (name:all for one of
# every architecture). apt takes a name with "+" in it for a pattern where
# no package has it (g++-11 on Debian 13), so the lists are read whole, not
# asked for one package at a time.
packages_available() {
  local -n packages_into=$1
  local available lines log line
  shift
  log=$(mktemp) || return 1
  if ! available=$(set -o pipefail; apt-cache "$@" dumpavail 2>"$log" |
    awk '/^Package: / { name = $2; if (!(name in seen)) print name; seen[name] }
      /^Architecture: / { print name ":" $2 }'); then
    cat "$log" >&2
    rm -f "$log"
    echo "installer: apt-cache dumpavail failed" >&2
    return 1
  fi
  rm -f "$log"
  packages_into=()
  [ -n "$available" ] || return 0
  mapfile -t lines <<< "$available"
  for line in "${lines[@]}"; do
    # shellcheck disable=SC2034 # the caller's table, by its name
    packages_into[$line]=
  done
}

# Whether apt-cache, given the options that follow the package, has it: 0
# it has, 1 it has not, 2 it failed (named).
packages_shown() {
  local package=$1
  # shellcheck disable=SC2034 # filled and read through its name
  local -A packages_there=()
  shift
  packages_available packages_there "$@" || return 2
  packages_listed "$package" packages_there
}

# Whether a package name or name:arch is among the keys of the associative
# array named second, itself or as name:all, which every architecture has.
packages_listed() {
  local -n packages_among=$2
  [[ -v packages_among[$1] || -v packages_among[${1%%:*}:all] ]]
}

# The architectures of the archives that apt fetches from, as their Release
# files list them: what dpkg may be given. The lists are fetched first where
# there are none.
packages_archive_architectures() {
  local lists releases
  lists=$(packages_lists) || return 1
  releases=$(find "$lists" -maxdepth 1 -name '*Release' 2>/dev/null) || true
  if [ -z "$releases" ]; then
    packages_refresh || return 1
    releases=$(find "$lists" -maxdepth 1 -name '*Release') ||
      { echo "installer: apt's lists cannot be read in $lists" >&2; return 1; }
  fi
  [ -n "$releases" ] || { echo "installer: apt fetched no Release file into $lists" >&2; return 1; }
  # shellcheck disable=SC2086
  sed -n 's/^Architectures: //p' $releases | tr ' ' '\n' | sort -u
}

# The folder of apt's lists.
packages_lists() {
  local lists="" setting
  setting=$(apt-config shell lists Dir::State::lists/d) ||
    { echo "installer: apt-config cannot say where apt's lists are" >&2; return 1; }
  eval "$setting"
  echo "$lists"
}

# Whether the archives' Release files list an architecture: 0 they do, 1
# they do not, 2 they cannot be read (named).
packages_archive_has_architecture() {
  local architectures
  architectures=$(packages_archive_architectures) || return 2
  grep -qxF -- "$1" <<< "$architectures"
}

# sudo, unless this is root already.
packages_sudo() {
  [ "$(id -u)" -eq 0 ] || echo sudo
}

# apt-get as root, asking nothing: the setting is given past sudo, which
# would drop it from the environment.
packages_apt() {
  $(packages_sudo) env DEBIAN_FRONTEND=noninteractive apt-get "$@"
}

# packages_quietly WHAT COMMAND...: runs the command with its output kept
# back; where it fails, shows that output, then WHAT, on standard error.
packages_quietly() {
  local what=$1 log status=0
  shift
  log=$(mktemp) || return 1
  "$@" >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] || { cat "$log"; echo "$what"; } >&2
  rm -f "$log"
  return "$status"
}

# apt's lists, fetched once per run (and again after an architecture is
# added). It must be called in the shell that installs, not in a pipe's
# subshell, for the run to remember it.
packages_refresh() {
  [ -z "${packages_refreshed:-}" ] || return 0
  packages_quietly "installer: apt-get update failed" packages_apt update -qq || return 1
  packages_refreshed=1
  packages_forget
}

# The archive from which this system's apt fetches Debian's own release, as
# its sources name it; nothing where it has none, and the tool that makes a
# Debian root takes its own default. Unstable gives the testing release's
# codename in /etc/os-release, and its sources name sid: where no Debian
# archive of the system's codename is among them, the one Debian release
# that they name is the system's.
packages_mirror() {
  local release targets
  release=$(system_codename)
  targets=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(LABEL)') ||
    { echo "installer: apt-get indextargets failed" >&2; return 1; }
  awk -v release="$release" '
    $3 != "Debian" { next }
    $2 == release { print $1; found = 1; exit }
    !($2 in mirror) { mirror[$2] = $1; releases++ }
    END { if (!found && releases == 1) for (other in mirror) print mirror[other] }' <<< "$targets"
}


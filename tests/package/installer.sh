#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The installer (scripts/packages.sh) against stand-ins for apt and dpkg,
# which log what they are asked: three groups with missing packages fetch
# apt's lists once and install three times; a package of an architecture
# that the archive's Release does not list is left out with dpkg untouched;
# one of an architecture that it lists, but not there, has the architecture
# added and taken off again; one that is there has it added, the lists
# fetched again for it, and is installed, as is one of every architecture
# (name:all) asked for as another's; a group's architectures are added
# together, and the lists fetched once for them; each failure of apt,
# apt-cache or dpkg fails the group, named, is never taken for a package
# that the archive does not have, and leaves no architecture added; of
# packages separated by commas the first that is there is installed; apt,
# run through sudo, is told to ask nothing; a group's versions are those
# that releases.txt gives the release; apt-cache reads its lists twice for
# three groups, not for each package; a package of an architecture that
# the archive lacks is known absent without apt; the archive's mirror is
# read from a long list whole, and found on unstable, whose sources name
# another release than its codename.
# Usage: bash tests/package/installer.sh
set -euo pipefail
installer=$(realpath "$(dirname "$0")/../../scripts/packages.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/lists"
log=$work/log
: >"$log"
echo "Architectures: all amd64 arm64 s390x" >"$work/lists/example_dists_stable_InRelease"
# The archive: its packages, a line each, of the native architecture or
# name:arch; dpkg's foreign architectures.
printf '%s\n' tool-a tool-b tool-c tool-d musl-dev:s390x headers:all >"$work/archive"
: >"$work/foreign"
# The archives that this system's apt fetches from, as it lists them: the
# stand-in lists them too.
: >"$work/targets"
if command -v apt-get >/dev/null 2>&1; then
  apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(LABEL)' >"$work/targets"
fi
# A stand-in fails, as its tool would, where $work/failing names the tool
# and its first argument.
: >"$work/failing"
stand_in() {
  printf '#!/usr/bin/env bash\nwork=%q\n%s\n%s\n' "$work" \
    "! grep -qxF \"$1 \$1\" \"\$work/failing\" || { echo \"E: $1 \$1 failed here\" >&2; exit 100; }" "$2" \
    >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in apt-get 'case $1 in
  indextargets) cat "$work/targets" ;;
  *) echo "apt-get $*" >>"$work/log"; echo "${DEBIAN_FRONTEND:-}" >"$work/frontend" ;;
esac'
stand_in apt-cache 'echo "apt-cache $1" >>"$work/asked"
[ "$1" = dumpavail ] || exit 100
while read -r package; do
  case $package in
    *:all) architecture=all ;;
    *:*) architecture=${package#*:}; grep -qxF -- "$architecture" "$work/foreign" || continue ;;
    *) architecture=amd64 ;;
  esac
  printf "Package: %s\nArchitecture: %s\n\n" "${package%%:*}" "$architecture"
done <"$work/archive"'
stand_in apt-config 'echo "lists='\''$work/lists/'\''"'
stand_in dpkg 'case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$work/foreign" ;;
  --add-architecture) echo "dpkg $*" >>"$work/log"; echo "$2" >>"$work/foreign" ;;
  --remove-architecture) echo "dpkg $*" >>"$work/log"; sed -i "/^$2\$/d" "$work/foreign" ;;
esac'
# Root, or the user of $work/uid, whose sudo drops the caller's environment
# as Debian's does.
echo 0 >"$work/uid"
stand_in id 'cat "$work/uid"'
stand_in sudo 'exec env -i PATH="$PATH" "$@"'

faults=0
expect() {
  local what=$1 wanted=$2 seen
  seen=$(cat "$log")
  [ "$seen" = "$wanted" ] || { echo "installer: $what: asked [$seen], not [$wanted]"; faults=$((faults + 1)); }
  : >"$log"
}

# Each in a shell of its own, with the options of each script that installs.
run() {
  PATH=$work/bin:$PATH bash -euo pipefail -c "source '$installer'; $1" >"$work/out" 2>&1
}

# Three groups of a groups' file, installed as the test command installs
# its own; apt-cache, which may read all of apt's lists for each question,
# reads them once before they are fetched and once after, not for each
# package.
printf '%s\n' 'group | tool | package' 'one | /absent/a | tool-a' 'one | /absent/d | tool-d' \
  'two | /absent/b | tool-b' 'three | /absent/c | tool-c' >"$work/groups"
: >"$work/asked"
run "packages_groups=$work/groups; install_group one; install_group two; install_group three"
expect "three groups" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tool-a tool-d
apt-get install -y -qq --no-install-recommends tool-b
apt-get install -y -qq --no-install-recommends tool-c"
[ "$(paste -s -d ';' "$work/asked")" = "apt-cache dumpavail;apt-cache dumpavail" ] ||
  { echo "installer: three groups asked [$(paste -s -d ';' "$work/asked")] of apt-cache, not its lists twice"
    faults=$((faults + 1)); }

run 'install_lines musl <<< "/absent/libc.a musl-dev:loong64"'
expect "an architecture the archive lacks" ""
grep -qx "== musl: not in this system's archive: musl-dev:loong64" "$work/out" ||
  { echo "installer: the absent package is not named"; faults=$((faults + 1)); }

run 'install_lines musl <<< "/absent/libc.a musl-dev:arm64"'
expect "a package the archive lacks in its architecture" "dpkg --add-architecture arm64
apt-get update -qq
dpkg --remove-architecture arm64"
[ ! -s "$work/foreign" ] || { echo "installer: arm64 is left among dpkg's architectures"; faults=$((faults + 1)); }

run 'install_lines one <<< "/absent/a tool-a"; install_lines musl <<< "/absent/libc.a musl-dev:s390x"'
expect "a package of another architecture" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tool-a
dpkg --add-architecture s390x
apt-get update -qq
apt-get install -y -qq --no-install-recommends musl-dev:s390x"

# One of every architecture (Architecture: all), asked for as another's.
run 'install_lines all <<< "/absent/h headers:s390x"'
expect "a package of every architecture" "apt-get update -qq
apt-get install -y -qq --no-install-recommends headers:s390x"

: >"$work/foreign"
run 'install_lines musl <<< "/absent/libc.a musl-dev:arm64
/absent/libc.a musl-dev:s390x"'
expect "a group of two architectures, one without the package" "dpkg --add-architecture arm64
dpkg --add-architecture s390x
apt-get update -qq
dpkg --remove-architecture arm64
apt-get install -y -qq --no-install-recommends musl-dev:s390x"

# A user's install, through sudo: apt is still told to ask nothing.
echo 1000 >"$work/uid"
run 'install_lines one <<< "/absent/a tool-a"'
expect "a user's install" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tool-a"
[ "$(cat "$work/frontend")" = noninteractive ] ||
  { echo "installer: apt-get, run through sudo, is not told to ask nothing"; faults=$((faults + 1)); }
echo 0 >"$work/uid"

# Of packages separated by commas, the first that the archive has; none,
# and the line is named absent.
run 'install_lines renamed <<< "/absent/q tool-new,tool-b
/absent/r tool-new,tool-newer"'
expect "a package renamed" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tool-b"
grep -qx "== renamed: not in this system's archive: tool-new,tool-newer" "$work/out" ||
  { echo "installer: of renamed packages, none of which is there, the line is not named"; faults=$((faults + 1)); }

# A group's rows of the compilers that releases.txt gives this release:
# the versions put in, and a row of one that it gives none of left out.
codename=$(source "${installer%/*}/releases.sh" && system_codename)
printf 'release | oldest_gcc | newest_clang\n%s | - | 7\n' "$codename" >"$work/releases"
printf '%s\n' 'group | tool | package' 'compilers | /absent/g | tool-@GCC@' \
  'compilers | /absent/c | tool-@CLANG@' >"$work/groups"
printf '%s\n' tool-7 >>"$work/archive"
run "packages_groups=$work/groups releases_table=$work/releases; install_group compilers"
expect "the release's compilers" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tool-7"
! grep -q 'tool-[-@]' "$work/out" ||
  { echo "installer: a compiler that the release has none of is asked for:"; cat "$work/out"; faults=$((faults + 1)); }

# Each failure, and the line that names it; the group is a package of
# another architecture, or tool-e.
while IFS='|' read -r failing package named; do
  : >"$work/foreign"
  echo "$failing" >"$work/failing"
  if run "install_lines failing <<< '/absent/x $package'" || ! grep -qxF "$named" "$work/out" ||
    grep -q "not in this system's archive" "$work/out" || [ -s "$work/foreign" ]; then
    echo "installer: a failing $failing: status 0, or no line [$named], or a package said to be absent," \
      "or an architecture left added [$(cat "$work/foreign")]:"
    cat "$work/out"
    faults=$((faults + 1))
  fi
done <<'FAILURES'
dpkg --add-architecture|musl-dev:s390x|installer: dpkg --add-architecture s390x failed
dpkg --print-foreign-architectures|musl-dev:s390x|installer: dpkg --print-foreign-architectures failed
apt-cache dumpavail|musl-dev:s390x|installer: apt-cache dumpavail failed
apt-cache dumpavail|tool-e|installer: apt-cache dumpavail failed
apt-get update|musl-dev:s390x|installer: apt-get update failed
apt-get install|musl-dev:s390x|installer: apt-get install failed for failing: musl-dev:s390x
apt-get install|tool-a|installer: apt-get install failed for failing: tool-a
FAILURES
: >"$work/failing"
: >"$log"

# A package of an architecture that the Release does not list is not in
# the archive, known without asking apt-cache (failing here).
echo "apt-cache dumpavail" >"$work/failing"
status=0
run "packages_known musl-dev:loong64" || status=$?
[ "$status" -eq 1 ] || {
  echo "installer: musl-dev:loong64, of an architecture the archive lacks: status $status, not 1"
  faults=$((faults + 1))
}
: >"$work/failing"

# The mirror that this system's apt uses, read from its list, and again
# from the same list repeated until it is longer than a pipe holds (64 KiB):
# read whole, so that apt-get never writes into a pipe that awk has closed.
mirror=""
! run "packages_mirror" || mirror=$(cat "$work/out")
if [ -z "$mirror" ]; then
  echo "skipped: the mirror read from a long list: this system's apt names no Debian archive of its release"
else
  targets=$(cat "$work/targets")
  while [ "${#targets}" -le 262144 ]; do
    targets+=$'\n'$targets
  done
  echo "$targets" >"$work/targets"
  status=0
  run "packages_mirror" || status=$?
  if [ "$status" -ne 0 ] || [ "$(cat "$work/out")" != "$mirror" ]; then
    echo "installer: from a long list, the mirror is [$(cat "$work/out")] with status $status, not [$mirror]"
    faults=$((faults + 1))
  fi
fi
# Unstable: its sources name sid, which is not the codename of its
# /etc/os-release (testing's); the one Debian release that they name is it.
printf '%s\n' "http://example.invalid/archive/ sid Debian" "http://example.invalid/other/ stable Other" \
  >"$work/targets"
if ! run "packages_mirror" || [ "$(cat "$work/out")" != "http://example.invalid/archive/" ]; then
  echo "installer: on unstable, the mirror is [$(cat "$work/out")], not http://example.invalid/archive/"
  faults=$((faults + 1))
fi
echo "apt-get indextargets" >"$work/failing"
! run "packages_mirror" && grep -qxF "installer: apt-get indextargets failed" "$work/out" ||
  { echo "installer: a failing apt-get indextargets is not named"; faults=$((faults + 1)); }
: >"$work/failing"

# The groups' file: each package stands in one group alone.
groups=${installer%/*}/package_groups.txt
packages=$(source "${installer%/*}/table.sh" && table "$groups" package) ||
  { echo "installer: $groups cannot be read"; faults=$((faults + 1)); }
twice=$(sort <<< "$packages" | uniq -d | paste -sd ' ')
[ -n "$packages" ] || { echo "installer: no group read from $groups"; faults=$((faults + 1)); }
[ -z "$twice" ] || { echo "installer: $groups names [$twice] in more than one group"; faults=$((faults + 1)); }

[ "$faults" -eq 0 ] || exit 1
echo "installer: three groups fetch the lists once and read apt-cache's lists twice; an absent architecture" \
  "is left alone, one without the package taken off again, one with it added and fetched, a group's" \
  "architectures fetched at once; each failure of apt and dpkg fails, named, with no architecture left added;" \
  "a renamed package found by its names; a user's apt asks nothing; the release's compilers; the mirror read" \
  "from a long list, and on unstable; each package of the groups in one group"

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
# fetched again for it, and is installed; a refused install fails, naming
# its group.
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
printf '%s\n' tool-a tool-b tool-c tool-d musl-dev:s390x >"$work/archive"
: >"$work/foreign"
stand_in() {
  printf '#!/usr/bin/env bash\nwork=%q\n%s\n' "$work" "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in apt-get 'echo "apt-get $*" >>"$work/log"; [[ " $* " != *" refused-tool "* ]]'
stand_in apt-cache 'case $1 in
  pkgnames) grep -x -- "$2" "$work/archive" || true ;;
  show) grep -qxF -- "$2" "$work/archive" && grep -qxF -- "${2#*:}" "$work/foreign" ;;
esac'
stand_in apt-config 'echo "lists='\''$work/lists/'\''"'
stand_in dpkg 'case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) cat "$work/foreign" ;;
  --add-architecture) echo "dpkg $*" >>"$work/log"; echo "$2" >>"$work/foreign" ;;
  --remove-architecture) echo "dpkg $*" >>"$work/log"; sed -i "/^$2\$/d" "$work/foreign" ;;
esac'
stand_in id 'echo 0'

faults=0
expect() {
  local what=$1 wanted=$2 seen
  seen=$(cat "$log")
  [ "$seen" = "$wanted" ] || { echo "installer: $what: asked [$seen], not [$wanted]"; faults=$((faults + 1)); }
  : >"$log"
}

# Each in a shell of its own, as each script that installs is.
run() {
  PATH=$work/bin:$PATH bash -c "source '$installer'; $1" >"$work/out" 2>&1
}

# Three groups of a groups' file, installed as the test command installs
# its own.
printf '[one]\n/absent/a tool-a\n[two]\n/absent/b tool-b\n[three]\n/absent/c tool-c\n' >"$work/groups"
run "packages_groups=$work/groups; install_group one; install_group two; install_group three"
expect "three groups" "apt-get update -qq
apt-get install -y -qq --no-install-recommends tool-a
apt-get install -y -qq --no-install-recommends tool-b
apt-get install -y -qq --no-install-recommends tool-c"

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

echo refused-tool >>"$work/archive"
if run 'install_lines refusing <<< "/absent/d refused-tool"' ||
  ! grep -qx "installer: apt-get install failed for refusing: refused-tool" "$work/out"; then
  echo "installer: a refused install did not fail, naming its group"
  cat "$work/out"
  faults=$((faults + 1))
fi
: >"$log"

[ "$faults" -eq 0 ] || exit 1
echo "installer: three groups fetch the lists once; an absent architecture is left alone, one without the" \
  "package taken off again, one with it added and fetched; a refused install fails, named"

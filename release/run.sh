#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# Builds the release into dist/: the Debian source package and the binary
# package with its debug symbols, a static executable on musl for any Linux
# of each processor that has musl here, the Windows executable, the source
# archive, and their SHA256SUMS. Every artifact is reproducible: timestamps
# come from SOURCE_DATE_EPOCH (the last commit's time when it is not set),
# and modes, owners and file order are fixed. Installs with apt-get what is
# missing.
# Any failure says what failed, on standard error, with the log of the step
# that failed.
# Usage: bash release/run.sh [folder]   (dist/ unless a folder is named)
set -Eeuo pipefail
trap 'echo "release: failed, status $?, at line $LINENO of release/run.sh: $BASH_COMMAND" >&2' ERR
cd "$(dirname "$0")/.."
top=$PWD

# What the tools print is read as they print it in English: gettext heeds
# LANGUAGE in any locale but C, C.UTF-8 included.
umask 022
source scripts/c_locale.sh
c_locale UTF-8
export TZ=UTC
# Built by make, whatever generator the caller's builds use.
unset CMAKE_GENERATOR
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
version=$(sed -n 's/^project(quabel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quabel-$version
jobs=$(nproc 2>/dev/null || echo 2)

source scripts/packages.sh
source scripts/processors.sh
install_group "Debian's package tools"
install_group "the release tools"
install_static_needs
# What debian/control asks for to build the package, where dpkg finds it
# unmet (its status says so): apt reads the file itself and installs it.
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  echo "== installing the package's build dependencies: apt-get build-dep ./"
  packages_refresh
  packages_quietly "release: apt-get build-dep ./ failed" packages_apt build-dep -y -qq --no-install-recommends ./ ||
    exit 1
fi
# Whatever is still unmet stops the release here, named.
unmet=$(dpkg-checkbuilddeps 2>&1) || { echo "release: $unmet" >&2; exit 1; }

# Runs a step with its output in a log of its own; where it fails, the log
# is shown, on standard error, and the step named.
logged() {
  local log=$work/$1.log
  shift
  "$@" >>"$log" 2>&1 || {
    local status=$?
    cat "$log" >&2
    echo "release: failed, status $status: $*" >&2
    return "$status"
  }
}

work=$top/build-release
mkdir -p "${1:-dist}"
dist=$(realpath "${1:-dist}")
# Only this release's own files are replaced in the folder: another
# version's stay.
rm -rf "$work"
rm -f "$dist/$name".tar.gz "$dist/$name"-*.tar.gz "$dist/$name"-*.zip "$dist/quabel_$version"[.-]* \
  "$dist/quabel-dbgsym_$version"-*.deb "$dist"/SHA256SUMS
mkdir -p "$work"

# A tar.gz of one folder of $work, with fixed times, owners, modes and
# order, into a file; what follows the names is left out.
pack_as() {
  local file=$1 folder=$2
  shift 2
  tar --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --mode=u=rwX,go=rX "${@/#/--exclude=}" -C "$work" -cf - "$folder" | gzip -9n > "$file"
}
pack() {
  pack_as "$dist/$1.tar.gz" "$1"
}

# The source at this commit; everything below is built from it, without git.
git archive --format=tar --prefix="$name/" HEAD | tar -x -C "$work"
pack "$name"
source=$work/$name

# The Debian source package: the upstream tarball is the source archive
# without its debian/ folder, which the Debian tarball brings. The binary
# package and its debug symbols are built from it by debhelper, running the
# quick test suite. Their times are those of debian/changelog, which dpkg
# takes where SOURCE_DATE_EPOCH is not set, so that anyone who builds the
# source package gets the same bytes.
debian=quabel_$version-1
machine=$(dpkg --print-architecture)
pack_as "$work/quabel_$version.orig.tar.gz" "$name" "$name/debian"
(cd "$source" && logged deb env -u SOURCE_DATE_EPOCH DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc)
tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/deb.log")
[ -n "$tests" ] || { cat "$work/deb.log" >&2; echo "release: the package build ran no test" >&2; exit 1; }
echo "release: the package build passed its $tests tests"
debian_files=("quabel_$version.orig.tar.gz" "$debian.debian.tar.xz" "$debian.dsc" "${debian}_$machine.deb"
  "quabel-dbgsym_$version-1_$machine.deb")
for file in "${debian_files[@]}"; do
  cp "$work/$file" "$dist/"
done

# A static, position-independent executable for any Linux of each
# processor, on musl: it needs no loader and no shared library, and starts
# in a tenth of the instructions of one on glibc. A processor whose musl or
# compiler this system's archive does not have is left out, with a line
# that says so.
static=()
for processor in $(static_processors); do
  compiler=$(toolchain_setting "$processor-musl" QUABEL_TRIPLET)-g++
  if [ ! -e "/usr/lib/$(toolchain_setting "$processor-musl" QUABEL_MUSL_TRIPLET)/libc.a" ]; then
    echo "release: no static executable for $processor: this system has no musl for it" >&2
    continue
  elif ! command -v "$compiler" >/dev/null; then
    echo "release: no static executable for $processor: this system has no $compiler" >&2
    continue
  fi
  build=$work/static-$processor
  logged "static-$processor" cmake -S "$source" -B "$build" \
    -DCMAKE_TOOLCHAIN_FILE="$source/cmake/$processor-musl.cmake" -DCMAKE_BUILD_TYPE=Release -DQUABEL_RECORD_SWITCHES=OFF
  logged "static-$processor" cmake --build "$build" -j "$jobs"
  linux=$name-linux-$processor
  mkdir "$work/$linux"
  "$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")" --remove-section=.comment \
    -o "$work/$linux/quabel" "$build/quabel"
  cp "$source/doc/quabel.1" "$source/README.md" "$source/LICENSE" "$work/$linux/"
  pack "$linux"
  static+=("$linux.tar.gz")
done

# The Windows executable, cross-built with MinGW-w64.
logged windows cmake -S "$source" -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release
logged windows cmake --build "$work/windows" -j "$jobs"
windows=$name-windows-x86_64
mkdir "$work/$windows"
x86_64-w64-mingw32-strip -o "$work/$windows/quabel.exe" "$work/windows/quabel.exe"
cp "$source/README.md" "$source/LICENSE" "$work/$windows/"
chmod 0644 "$work/$windows"/*
chmod 0755 "$work/$windows/quabel.exe"
touch -d "@$SOURCE_DATE_EPOCH" "$work/$windows" "$work/$windows"/*
(cd "$work" && printf '%s\n' "$windows/LICENSE" "$windows/README.md" "$windows/quabel.exe" |
  zip -q -X -D -9 "$dist/$windows.zip" -@)

cd "$dist"
sha256sum "$name.tar.gz" "${debian_files[@]}" "${static[@]}" "$windows.zip" > SHA256SUMS
cat SHA256SUMS

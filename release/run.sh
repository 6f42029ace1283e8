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
# Usage: bash release/run.sh [folder]   (dist/ unless a folder is named)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD

umask 022
export LC_ALL=C.UTF-8 TZ=UTC
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
version=$(sed -n 's/^project(quabel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=quabel-$version
jobs=$(nproc 2>/dev/null || echo 2)

# The processors of the static executables, each with its toolchain file
# cmake/PROCESSOR-musl.cmake, which names musl's folder and the compiler.
processors="x86_64 i686 aarch64 armhf ppc64el s390x riscv64"
setting() {
  sed -n "s/^set($2 \"\{0,1\}\([^\")]*\)\"\{0,1\})$/\1/p" "cmake/$1-musl.cmake"
}
# Debian's name of a processor's architecture.
architecture() {
  case $1 in
  x86_64) echo amd64 ;;
  i686) echo i386 ;;
  aarch64) echo arm64 ;;
  *) echo "$1" ;;
  esac
}

source scripts/packages.sh
install_group "the release tools"
for processor in $processors; do
  prefix=$(setting "$processor" QUABEL_GCC_PREFIX)
  echo "/usr/lib/$(setting "$processor" QUABEL_MUSL_TRIPLET)/libc.a musl-dev:$(architecture "$processor")"
  [ -z "$prefix" ] || echo "${prefix}g++ g++-${prefix%-}"
done | install_lines "the static programs' musl and compilers"
# What debian/control asks for to build the package, as dpkg reads it.
unmet=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p' | sed 's/ ([^)]*)//g; s/ <[^>]*>//g')
for package in $unmet; do
  echo "$package $package"
done | install_lines "the package's build dependencies"

work=$top/build-release
mkdir -p "${1:-dist}"
dist=$(realpath "${1:-dist}")
# Only this release's own files are replaced in the folder.
rm -rf "$work"
rm -f "$dist"/quabel-*.tar.gz "$dist"/quabel_* "$dist"/quabel-dbgsym_*.deb "$dist"/quabel-*.zip "$dist"/SHA256SUMS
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
# quick test suite.
debian=quabel_$version-1
architecture=$(dpkg --print-architecture)
pack_as "$work/quabel_$version.orig.tar.gz" "$name" "$name/debian"
(cd "$source" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc >"$work/deb.log" 2>&1) ||
  { cat "$work/deb.log"; exit 1; }
tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' "$work/deb.log")
[ -n "$tests" ] || { echo "release: the package build ran no test" >&2; exit 1; }
echo "release: the package build passed its $tests tests"
debian_files=("quabel_$version.orig.tar.gz" "$debian.debian.tar.xz" "$debian.dsc" "${debian}_$architecture.deb"
  "quabel-dbgsym_$version-1_$architecture.deb")
for file in "${debian_files[@]}"; do
  cp "$work/$file" "$dist/"
done

# A static, position-independent executable for any Linux of each
# processor, on musl: it needs no loader and no shared library, and starts
# in a tenth of the instructions of one on glibc. A processor whose musl
# this system's archive does not have is left out, with a line that says so.
static=()
for processor in $processors; do
  if [ ! -e "/usr/lib/$(setting "$processor" QUABEL_MUSL_TRIPLET)/libc.a" ]; then
    echo "release: no static executable for $processor: this system has no musl for it" >&2
    continue
  fi
  build=$work/static-$processor
  cmake -S "$source" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/$processor-musl.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DQUABEL_RECORD_SWITCHES=OFF >/dev/null
  cmake --build "$build" -j "$jobs" >/dev/null
  linux=$name-linux-$processor
  mkdir "$work/$linux"
  "$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")" --remove-section=.comment \
    -o "$work/$linux/quabel" "$build/quabel"
  cp "$source/doc/quabel.1" "$source/README.md" "$source/LICENSE" "$work/$linux/"
  pack "$linux"
  static+=("$linux.tar.gz")
done

# The Windows executable, cross-built with MinGW-w64.
cmake -S "$source" -B "$work/windows" -DCMAKE_TOOLCHAIN_FILE="$source/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/windows" -j "$jobs" >/dev/null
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

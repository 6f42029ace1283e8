#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# The kernels' script (scripts/kernels.sh) tells a file that the archive
# lists and does not serve from every other failure of a download by apt's
# own acquire method, against a stand-in archive on this machine's loopback:
# a listed file that it does not serve is unserved; one that it serves is
# not, and neither is one whose archive cannot be reached.
# Usage: bash tests/package/kernels_unserved.sh
set -euo pipefail
command -v python3 >/dev/null 2>&1 || { echo "skipped: the stand-in archive: no python3 on this system"; exit 0; }
command -v apt-get >/dev/null 2>&1 || { echo "skipped: the stand-in archive: no apt-get on this system"; exit 0; }
source "$(dirname "$0")/../../scripts/kernels.sh"
work=$(mktemp -d)
server=""
trap '[ -z "$server" ] || kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
architecture=$(dpkg --print-architecture)

# The archive: two packages, of which the pool holds one.
archive=$work/archive
mkdir -p "$archive/dists/stand-in/main/binary-$architecture" "$archive/pool"
echo "served" > "$archive/pool/served.deb"
for name in served unserved; do
  printf 'Package: quabel-%s\nVersion: 1\nArchitecture: %s\nFilename: pool/%s.deb\nSize: 7\n' \
    "$name" "$architecture" "$name"
  printf 'SHA256: %s\nDescription: a stand-in\n\n' "$(sha256sum < "$archive/pool/served.deb" | cut -d' ' -f1)"
done > "$archive/dists/stand-in/main/binary-$architecture/Packages"
packages=main/binary-$architecture/Packages
{
  printf 'Suite: stand-in\nCodename: stand-in\nArchitectures: %s\nComponents: main\n' "$architecture"
  printf 'Date: %s\nSHA256:\n %s %s %s\n' "$(LC_ALL=C date -u -R)" \
    "$(sha256sum < "$archive/dists/stand-in/$packages" | cut -d' ' -f1)" \
    "$(stat -c %s "$archive/dists/stand-in/$packages")" "$packages"
} > "$archive/dists/stand-in/Release"

# Served on a port that the system chooses, which the server writes first
# (the kernels' script talks to apt's method through bash's one coproc).
python3 -c 'import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
print(server.server_port, flush=True)
server.serve_forever()' "$archive" >"$work/port" 2>/dev/null &
server=$!
for _ in $(seq 300); do
  [ ! -s "$work/port" ] || break
  sleep 0.1
done
read -r port < "$work/port" || { echo "kernels: the stand-in archive did not start"; exit 1; }

# apt's view of it alone, as kernels.sh makes one for another suite.
mkdir -p "$work/lists/partial" "$work/parts" "$work/download"
echo "deb [trusted=yes] http://127.0.0.1:$port stand-in main" > "$work/sources.list"
kernel_apt=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "APT::Architecture=$architecture" -o "APT::Architectures::=$architecture" -o "Acquire::Languages=none"
  -o "Debug::NoLocking=1")
apt-get "${kernel_apt[@]}" update -qq >"$work/update.log" 2>&1 ||
  { cat "$work/update.log"; echo "kernels: apt-get update failed on the stand-in archive"; exit 1; }

# Whether kernel_unserved takes the download of PACKAGE for a file that the
# archive lists and does not serve: 0 or 1, printed.
unserved() {
  echo "quabel-$1" > "$work/download/asked"
  kernel_unserved "$work/download" && echo 0 || echo 1
}
[ "$(unserved unserved)" = 0 ] || { echo "kernels: a file that the archive does not serve is not seen so"; exit 1; }
[ "$(unserved served)" = 1 ] || { echo "kernels: a file that the archive serves is taken as unserved"; exit 1; }
kill "$server"
wait "$server" 2>/dev/null || true
server=""
[ "$(unserved unserved)" = 1 ] || { echo "kernels: an archive that cannot be reached is taken as unserving"; exit 1; }
echo "kernels: apt's method tells an unserved file from a served one and from an archive out of reach"

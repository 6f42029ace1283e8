#!/usr/bin/env bash

# SPDX-FileCopyrightText: The quabel authors
#
# SPDX-License-Identifier: MIT

# reuse lint on the tree's committed files. A reuse older than 4 (Debian
# 12's) reads no REUSE.toml: it lints a copy of the tree in which REUSE.toml
# is turned into the older .reuse/dep5, the same annotations in Debian's
# copyright format.
# Usage: licensing.sh work-dir
set -euo pipefail
cd "$(dirname "$0")/../.."
work=$1
major=$(reuse --version | grep -o '[0-9][0-9]*' | head -n 1)
if [ "$major" -ge 4 ]; then
  reuse lint --quiet
  echo "licensing: reuse lint passes (reuse $major)"
  exit 0
fi
rm -rf "$work"
mkdir -p "$work"
git ls-files -z | grep -zv '^REUSE\.toml$' | xargs -0 cp --parents -t "$work"
mkdir "$work/.reuse"
python3 - REUSE.toml > "$work/.reuse/dep5" <<'PYTHON'
import sys, tomllib
with open(sys.argv[1], "rb") as file:
    annotations = tomllib.load(file)["annotations"]
print("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
for annotation in annotations:
    paths = annotation["path"]
    paths = [paths] if isinstance(paths, str) else paths
    print()
    # In Debian's format a * matches across folders, as ** does in REUSE.toml.
    print("Files:", " ".join(path.replace("**", "*") for path in paths))
    print("Copyright:", annotation["SPDX-FileCopyrightText"])
    print("License:", annotation["SPDX-License-Identifier"])
PYTHON
(cd "$work" && git init -q && reuse lint --quiet)
echo "licensing: reuse lint passes (reuse $major, REUSE.toml read as .reuse/dep5)"

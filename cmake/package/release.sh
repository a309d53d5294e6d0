#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release of a built tree (the 32-bit one, which takes in the 64-bit half): the SDK as
# `cmake --install` lays it out, its DLLs and programs signed when the environment names a
# certificate (sign.sh, after any strip: a strip would break a signature), packed by
# zip-tree.sh. DIST then holds, and nothing else:
#   NAME.zip             the SDK under a folder NAME
#   SHA256SUMS.unsigned  every DLL and program of the zip before signing, by its path in the
#                        zip: what a rebuild of the same commit makes, for checking a signed
#                        release (`osslsigncode remove-signature` gives back those bytes)
#   SHA256SUMS           NAME.zip and SHA256SUMS.unsigned, for `sha256sum -c`
# usage: release.sh TREE DIST NAME EPOCH CMAKE   (EPOCH "-": none known, the time of now)
set -eu
if [ $# -ne 5 ]; then
  echo "usage: $0 TREE DIST NAME EPOCH CMAKE" >&2
  exit 2
fi
tree=$1 dist=$2 name=$3 epoch=$4 cmake=$5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dist"
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
work=$(mktemp -d "$tree/release.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! "$cmake" --install "$tree" --prefix "$work/$name" >"$work/install.log" 2>&1; then
  echo "cmake --install failed (is the tree fully built?):"; cat "$work/install.log"; exit 1
fi
cd "$work"
mapfile -t pe < <(find "$name" -type f \( -name '*.dll' -o -name '*.exe' \) | LC_ALL=C sort)
sha256sum "${pe[@]}" >"$dist/SHA256SUMS.unsigned"
bash "$here/sign.sh" "$epoch" "${pe[@]}"
[ "$epoch" != - ] || epoch=$(date +%s)
bash "$here/zip-tree.sh" "$work" "$name" "$dist/$name.zip" "$epoch"
(cd "$dist" && sha256sum "$name.zip" SHA256SUMS.unsigned >SHA256SUMS)
echo "release: $dist/$name.zip"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The compiler and linker launcher that keeps the build's folders out of what it makes.
# usage: build-paths.sh EPOCH [ROOT...] -- COMMAND ARGS...
# Every ROOT (the source tree, and the build tree when it lies outside it) in COMMAND's
# arguments is given relative to the folder it runs in: clang records its whole command
# line in the CodeView build information, lld its own in the PDB, and both keep the paths
# as they are given. EPOCH (the last commit's time, "-" for none) is exported as
# SOURCE_DATE_EPOCH, which GNU ld takes for the PE and export directory time stamps: set
# here, it reaches every link, `cmake --build` run by hand included.
set -u
epoch=$1
shift
roots=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  roots+=("$1")
  shift
done
shift
[ "$epoch" = - ] || export SOURCE_DATE_EPOCH="$epoch"
args=("$@")
for root in "${roots[@]}"; do
  rel=$(realpath -m --relative-to="$PWD" "$root")
  args=("${args[@]//"$root"\//"$rel"/}")
  for i in "${!args[@]}"; do
    [ "${args[$i]}" = "$root" ] && args[$i]=$rel
  done
done
exec "${args[@]}"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The same sources built twice, in two folders of different names one after the other, as a
# release is built (scripts/build.sh without the tests, then the tree's release step,
# unsigned): every DLL, program, PDB and import library of both trees, the zip, SHA256SUMS
# and SHA256SUMS.unsigned are the same, byte for byte. And what ships is what this suite
# tests: the copies' DLLs, programs and PDBs are those of the tree the suite runs (TREE, and
# X64_TREE when given), built in a third folder.
# usage: check_reproducible.sh SOURCE_DIR SCRATCH EPOCH TREE X64_TREE [CMAKE_OPTION...]
#   The files copied are those git lists (tracked, and new ones not ignored), as they are.
#   EPOCH: the time the suite's tree was stamped with ("-": none, the copies get a fixed one
#   and are not compared with it). X64_TREE may be "". CMAKE_OPTIONs: how TREE was configured
#   where it shows in the files. KVB_BUILD_JOBS: the compilers each build runs at once.
set -u
if [ $# -lt 5 ]; then
  echo "usage: $0 SOURCE_DIR SCRATCH EPOCH TREE X64_TREE [CMAKE_OPTION...]" >&2
  exit 2
fi
source=$1 scratch=$2 epoch=$3 tree=$4 x64_tree=$5
shift 5
case $scratch in
  */scratch_reproducible) ;;
  *) echo "scratch folder $scratch is not a scratch_reproducible folder"; exit 2 ;;
esac
if ! { rm -rf "$scratch" && mkdir -p "$scratch"; }; then echo "cannot prepare $scratch"; exit 1; fi
compare_tree=yes
if [ "$epoch" = - ]; then epoch=1700000000 compare_tree=no; fi
# Those git lists that are there (a file removed but not yet committed is not).
if ! files=$(cd "$source" && git ls-files -co --exclude-standard -z | tr '\0' '\n' |
             while IFS= read -r f; do [ -e "$f" ] && printf '%s\n' "$f"; done) || [ -z "$files" ]; then
  echo "git lists no files in $source"; exit 1
fi
fail=0
copies=("$scratch/one" "$scratch/the-second-copy")
for copy in "${copies[@]}"; do
  mkdir -p "$copy"
  (cd "$source" && printf '%s\n' "$files" | tr '\n' '\0' | xargs -0 cp -P --parents -t "$copy") ||
    { echo "cannot copy the sources into $copy"; exit 1; }
  start=$(date +%s)
  if ! (cd "$copy" && env -u KVB_SIGN_PFX -u KVB_SIGN_PKCS11_MODULE SOURCE_DATE_EPOCH="$epoch" \
          bash scripts/build.sh -DBUILD_TESTING=OFF "$@" && bash build/package/release.sh "$copy/dist") >"$copy.log" 2>&1; then
    echo "building in $copy failed:"; tail -n 40 "$copy.log"; exit 1
  fi
  echo "built and packed in $copy in $(($(date +%s) - start)) s"
done

# What each copy made: the trees' outputs and the release.
made() {   # copy
  (cd "$1" && find build/bin build/lib build/x64/bin build/x64/lib dist -type f 2>/dev/null | LC_ALL=C sort)
}
one=${copies[0]} two=${copies[1]}
list=$(made "$one")
if [ "$list" != "$(made "$two")" ]; then
  echo "the copies made other files:"; diff <(echo "$list") <(made "$two"); fail=1
fi
for f in $list; do
  if ! cmp -s "$one/$f" "$two/$f"; then
    echo "$f differs in $(cmp -l "$one/$f" "$two/$f" 2>/dev/null | wc -l) bytes"; fail=1
  fi
done
for f in dist/SHA256SUMS dist/SHA256SUMS.unsigned; do
  grep -q . "$one/$f" 2>/dev/null || { echo "the release made no $f"; fail=1; }
done
ls "$one"/dist/*.zip >/dev/null 2>&1 || { echo "the release made no zip"; fail=1; }

# The shipped files (the DLL, the programs and their symbols) against the suite's trees.
if [ $compare_tree = yes ]; then
  for pair in "build/bin:$tree/bin" ${x64_tree:+"build/x64/bin:$x64_tree/bin"}; do
    for f in kvbreg32.dll kvbreg.exe kvbenrol.exe kvbreg32.pdb kvbreg.pdb kvbenrol.pdb; do
      copied=$one/${pair%%:*}/$f tested=${pair#*:}/$f
      if ! cmp -s "$copied" "$tested"; then echo "${pair%%:*}/$f differs from the tested $tested"; fail=1; fi
    done
  done
fi
[ $fail = 0 ] && echo "two folders, one result: $(wc -l <<<"$list") files the same byte for byte$([ $compare_tree = yes ] && echo ", and the shipped ones those the suite tests")"
[ $fail = 0 ] && rm -rf "$scratch"
exit $fail

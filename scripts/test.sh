#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the whole test suite under Wine, for both bitnesses at once: the 32-bit
# suite in build's 32-bit prefixes and the same suite built for x86-64, with the
# cross-bitness tests, in build/x64's 64-bit prefixes (which run the 32-bit programs beside
# the 64-bit ones). Within each tree the tests run side by side, each in a prefix no other
# test uses meanwhile (cmake/test-prefix.sh), KVB_TEST_JOBS at a time (half the CPUs this
# script may use, at least two). One line per test as it ends, each marked with its tree;
# at the end the slowest ten of both.
set -eu
cd "$(dirname "$0")/.."
# Wine names the host's files in the locale's character set: without one (a bare CI
# environment) a folder named outside ASCII cannot be made, and has no short (8.3) name.
[ -n "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ] || export LANG=C.UTF-8
bash scripts/build.sh -DBUILD_TESTING=ON -DKVB_BUILD_TESTS=ON ${KVB_CMAKE_ARGS:-}
cpus=$(nproc)
jobs=${KVB_TEST_JOBS:-$((cpus / 2 > 2 ? cpus / 2 : 2))}
# The first step of each run prepares that many prefixes side by side, rather than one at
# a time as the tests first ask for them.
export KVB_TEST_PREFIXES=$jobs
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# run_tree TAG TREE: the tree's suite, its lines marked with TAG; its status in TAG.status.
run_tree() {
  local status
  ctest --test-dir "$2" -j"$jobs" --output-on-failure 2>&1 | tee "$logs/$1.out" |
    grep --line-buffered -v '^ *Start  *[0-9]*: ' | sed -u "s/^/[$1] /"
  status=${PIPESTATUS[0]}
  bash cmake/test-prefix.sh stop "$PWD/$2/wineprefix"
  echo "$status" >"$logs/$1.status"
}

echo "== build (x86) and build/x64 (x64), $jobs tests at a time in each"
run_tree x86 build &
run_tree x64 build/x64 &
wait

echo "== the slowest ten"
for tag in x86 x64; do
  awk -v tag=$tag '/Test +#[0-9]+: / {
      for (i = 1; i <= NF; i++) if ($i ~ /^#[0-9]+:$/) name = $(i + 1)
      if ($NF == "sec") printf "%8.2f s  [%s] %s\n", $(NF - 1), tag, name }' "$logs/$tag.out"
done | sort -rn | head -10
status=0
for tag in x86 x64; do
  if [ "$(cat "$logs/$tag.status")" != 0 ]; then
    echo "== $tag: failed"
    status=1
  fi
done
exit $status

#!/usr/bin/env bash
# Builds and runs the whole test suite under Wine, for both bitnesses: the 32-bit suite in
# build's own 32-bit prefix, then the same suite built for x86-64, with the cross-bitness
# tests, in build/x64's 64-bit prefix (which runs the 32-bit programs beside the 64-bit ones).
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DBUILD_TESTING=ON -DKVB_BUILD_TESTS=ON ${KVB_CMAKE_ARGS:-}
status=0
for tree in build build/x64; do
  echo "== $tree"
  ctest --test-dir "$tree" --output-on-failure || status=$?
  WINEPREFIX="$PWD/$tree/wineprefix" wineserver -k 2>/dev/null || true
done
exit $status

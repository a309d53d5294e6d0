#!/usr/bin/env bash
# Builds and runs the whole test suite under Wine, in the build tree's own prefix.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DKVB_BUILD_TESTS=ON ${KVB_CMAKE_ARGS:-}
status=0
ctest --test-dir build --output-on-failure || status=$?
WINEPREFIX="$PWD/build/wineprefix" wineserver -k 2>/dev/null || true
exit $status

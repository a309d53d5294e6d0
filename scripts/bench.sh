#!/usr/bin/env bash
# Builds and runs the benchmark under Wine: the exported calls at 1,000, 10,000 and
# 65,000 records beside the plain-file floor of each. It runs as Windows NT 4.0, outside
# the still-image era, so that what is timed is the database work.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DKVB_BUILD_TESTS=ON
cmake --build build --target kvbbench -j"$(nproc)" >/dev/null
prefix="$PWD/build/bench-prefix"
bash cmake/wine-prefix.sh "$prefix" kvbbench.exe=nt40
status=0
(cd build/bin && KVB_WINEPREFIX="$prefix" ../../cmake/wine-run.sh kvbbench.exe "$@") || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status

#!/usr/bin/env bash
# Builds and runs the benchmark under Wine: the exported calls at 1,000, 10,000 and
# 65,000 records beside the plain-file floor of each, first as Windows NT 4.0, outside
# the still-image era, so that what is timed is the database work; then as Windows 10,
# in the era, where the registration calls also reach the still-image service (from a
# thread with COM and from one without) and the button support update is timed at
# 1,000 and 65,535 records.
# usage: bench.sh [SIZE...]   sizes for both runs; the era run's update keeps its own.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DKVB_BUILD_TESTS=ON
cmake --build build --target kvbbench -j"$(nproc)" >/dev/null
cp build/bin/kvbbench.exe build/bin/kvbbench_era.exe
prefix="$PWD/build/bench-prefix"
bash cmake/wine-prefix.sh "$prefix" kvbbench.exe=nt40 kvbbench_era.exe=win10
status=0
(cd build/bin && KVB_WINEPREFIX="$prefix" ../../cmake/wine-run.sh kvbbench.exe "$@") || status=$?
echo
(cd build/bin && KVB_WINEPREFIX="$prefix" ../../cmake/wine-run.sh kvbbench_era.exe "$@") || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmark under Wine: the exported calls at 1,000, 10,000 and
# 65,000 records beside the plain-file floor of each, first as Windows NT 4.0, outside
# the still-image era, so that what is timed is the database work; then as Windows 10,
# in the era, where the registration calls also reach the still-image service (from a
# thread with COM and from one without) and the button support update is timed at
# 1,000 and 65,535 records.
# usage: bench.sh [SIZE...]   sizes for both runs; the era run's update keeps its own.
# Under Wine each call's kernel-object steps (an open, a close, a rename, the lock) are round
# trips to the Wine server, where Windows makes system calls. On a machine of many idle CPUs
# a round trip that wakes the server on another CPU costs several times one on the same CPU,
# and which one a run gets is left to the scheduler; so the server and the program run on
# one CPU, KVB_BENCH_CPU (default 0). KVB_BENCH_CPU=any lets them run anywhere.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DBUILD_TESTING=ON -DKVB_BUILD_TESTS=ON
cmake --build build --target kvbbench -j"$(nproc)" >/dev/null
cp build/bin/kvbbench.exe build/bin/kvbbench_era.exe
prefix="$PWD/build/bench-prefix"
bash cmake/wine-prefix.sh "$prefix" kvbbench.exe=nt40 kvbbench_era.exe=win10
cpu=${KVB_BENCH_CPU:-0}
pin=()
if [ "$cpu" != any ]; then
  pin=(taskset -c "$cpu")
  echo "the Wine server and the program run on CPU $cpu (KVB_BENCH_CPU=any: anywhere)"
fi
status=0
for program in kvbbench.exe kvbbench_era.exe; do
  # A server left running would keep the CPUs it was started with.
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  (cd build/bin && KVB_WINEPREFIX="$prefix" "${pin[@]}" ../../cmake/wine-run.sh "$program" "$@") || status=$?
  echo
done
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmark under Wine: the exported calls at 1,000, 10,000 and
# 65,000 records beside the plain-file floor of each, first as Windows NT 4.0, outside
# the still-image era, so that what is timed is the database work; then as Windows 10,
# in the era, where the registration calls also reach the still-image service (from a
# thread with COM and from one without) and the button support update is timed at
# 1,000 and 65,535 records. Each call and its floors are timed in turn, run by run; each
# row says how many runs it took and how stable each median was, and a table at the end
# gives every call's ratio at each size.
# usage: bench.sh [SIZE...]   sizes for both runs; the era run's update keeps its own.
# Under Wine each call's kernel-object steps (an open, a close, a rename, the lock) are round
# trips to the Wine server, where Windows makes system calls. On a machine of many idle CPUs
# a round trip that wakes the server on another CPU costs several times one on the same CPU,
# and which one a run gets is left to the scheduler; so the server and the program run on
# one CPU, KVB_BENCH_CPU (default 0). KVB_BENCH_CPU=any lets them run anywhere.
# The machine's load is shown before and after each run: the load average, and how busy each
# CPU was over the second before (a CPU busy under 5% of it counts as calm). When the CPU
# the run takes is not calm the figures carry the other programs' noise, and the script says
# so; on a machine with no calm CPU at all it says that.
# KVB_BENCH_DLL=path: the benchmark is run with that kvbreg32.dll instead of the one built
# here (a release's DLL, another compiler's).
# KVB_BENCH_COUNT=1: the file and lock calls each timed call makes are counted first, by the
# seam build of the DLL (tests/bench/kvbcount.cpp).
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh -DBUILD_TESTING=ON -DKVB_BUILD_TESTS=ON
cmake --build build --target kvbbench kvbcount -j"$(nproc)" >/dev/null
run_dir=build/bin
if [ -n "${KVB_BENCH_DLL:-}" ]; then
  # The programs beside the DLL named, in a folder of their own: a DLL beside its program
  # is the one it loads.
  run_dir=build/bench-dll
  mkdir -p "$run_dir"
  cp build/bin/kvbbench.exe "$run_dir/"
  cp "$KVB_BENCH_DLL" "$run_dir/kvbreg32.dll"
  echo "the DLL measured: $KVB_BENCH_DLL"
fi
cp "$run_dir/kvbbench.exe" "$run_dir/kvbbench_era.exe"
prefix="$PWD/build/bench-prefix"
bash cmake/wine-prefix.sh "$prefix" kvbbench.exe=nt40 kvbbench_era.exe=win10 kvbcount.exe=nt40
cpu=${KVB_BENCH_CPU:-0}
pin=()
if [ "$cpu" != any ]; then
  pin=(taskset -c "$cpu")
  echo "the Wine server and the program run on CPU $cpu (KVB_BENCH_CPU=any: anywhere)"
fi

# How busy each CPU was over one second, from /proc/stat: "cpuN percent" lines.
cpu_busy() {
  local a b
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  b=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$a") <(echo "$b") | awk '{
    n = (NF - 2) / 2; busy0 = 0; all0 = 0; busy1 = 0; all1 = 0
    for (i = 2; i <= n + 1; i++) { all0 += $i; if (i != 5 && i != 6) busy0 += $i }
    for (i = n + 3; i <= NF; i++) { all1 += $i; if (i != n + 6 && i != n + 7) busy1 += $i }
    d = all1 - all0; printf "%s %.0f\n", $1, (d > 0 ? 100 * (busy1 - busy0) / d : 0) }'
}

# One line on the machine's load, and whether the CPU the run takes is calm.
show_load() {
  local when=$1 busy calm pinned
  busy=$(cpu_busy)
  calm=$(echo "$busy" | awk '$2 < 5' | wc -l)
  echo "load $when: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(echo "$busy" | wc -l) CPUs;" \
    "busy over the last second (%): $(echo "$busy" | sed 's/^cpu\([0-9]*\) /\1:/' | tr '\n' ' ' | sed 's/ $//')"
  if [ "$calm" -eq 0 ]; then
    echo "load $when: no CPU is calm (each was busy 5% or more): every figure below carries other programs' noise"
  elif [ "$cpu" != any ]; then
    pinned=$(echo "$busy" | awk -v c="cpu$cpu" '$1 == c { print $2 }')
    if [ "${pinned:-100}" -ge 5 ]; then
      echo "load $when: CPU $cpu is not calm (${pinned}% busy); calm ones: $(echo "$busy" | awk '$2 < 5 { sub("cpu", "", $1); print $1 }' | tr '\n' ' ')"
    else
      echo "load $when: CPU $cpu is calm (${pinned}% busy)"
    fi
  fi
}

status=0
if [ "${KVB_BENCH_COUNT:-0}" = 1 ]; then
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  echo "file and lock calls per call (the seam build; closes and mutex releases not counted):"
  (cd build/bin && KVB_WINEPREFIX="$prefix" ../../cmake/wine-run.sh kvbcount.exe "$@") || status=$?
  echo
fi
for program in kvbbench.exe kvbbench_era.exe; do
  # A server left running would keep the CPUs it was started with.
  WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
  WINEPREFIX="$prefix" wineserver -w 2>/dev/null || true
  show_load "before $program"
  (cd "$run_dir" && KVB_WINEPREFIX="$prefix" "${pin[@]}" ../../cmake/wine-run.sh "$program" "$@") || status=$?
  show_load "after $program"
  echo
done
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status

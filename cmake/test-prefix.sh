#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Wine prefixes one test run shares out, so that tests run side by side, each in a
# prefix (and with a database, a wineserver and named objects) no other test uses meanwhile.
#   test-prefix.sh prepare BASE [PROGRAM.exe=VERSION ...]   (the run's first step)
#     (Re)prepares BASE and, when KVB_TEST_PREFIXES=N asks for more, BASE-1 ... BASE-(N-1),
#     side by side; any other prefix of an earlier run is left to be prepared when first used.
#   test-prefix.sh run BASE COMMAND ARGS...
#     Runs COMMAND with KVB_WINEPREFIX set to the first of BASE, BASE-1, ... that no other
#     test holds (a lock file beside it), held until COMMAND ends; a prefix this run has
#     not prepared yet is prepared first. So `ctest -j N` uses N prefixes, made as needed.
#   test-prefix.sh stop BASE   ends the wineservers of all of them.
set -u
here=$(cd "$(dirname "$0")" && pwd)
action=$1 base=$2
shift 2

slot_path() {
  if [ "$1" = 0 ]; then echo "$base"; else echo "$base-$1"; fi
}

# A prefix's mark that this run has prepared it; `prepare` wipes every mark.
ready_mark() {
  echo "$1/kvb-prepared"
}

prepare_one() {
  bash "$here/wine-prefix.sh" "$1" $(cat "$base.versions") && touch "$(ready_mark "$1")"
}

all_slots() {
  echo "$base"
  for p in "$base"-*; do
    case $p in *.lock) ;; *) [ -d "$p" ] && echo "$p" ;; esac
  done
}

case $action in
prepare)
  mkdir -p "$(dirname "$base")"
  printf '%s\n' "$@" > "$base.versions"
  for p in $(all_slots); do rm -f "$(ready_mark "$p")"; done
  pids=()
  for ((i = 0; i < ${KVB_TEST_PREFIXES:-1}; i++)); do
    prepare_one "$(slot_path $i)" &
    pids+=($!)
  done
  status=0
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  exit $status
  ;;
run)
  for ((i = 0; ; i++)); do
    prefix=$(slot_path $i)
    exec {lock}>"$prefix.lock"
    if flock -n "$lock"; then
      break
    fi
    exec {lock}>&-
  done
  # Nothing started from here may keep the lock once the test has ended (the wineserver
  # a preparation leaves running above all).
  if [ ! -f "$(ready_mark "$prefix")" ]; then
    prepare_one "$prefix" {lock}>&- || { echo "preparing $prefix failed"; exit 1; }
  fi
  # The output goes through a file: a process the test leaves running in its prefix (a
  # service, the desktop) would otherwise hold CTest's pipe open, and so the test, for as
  # long as the prefix is in use.
  out=$(mktemp "$prefix.out.XXXXXX")
  KVB_WINEPREFIX=$prefix "$@" >"$out" 2>&1 </dev/null {lock}>&- &
  pid=$!
  tail -s 0.2 -n +1 -f --pid=$pid "$out" {lock}>&-
  wait $pid
  rc=$?
  rm -f "$out"
  exit $rc
  ;;
stop)
  for p in $(all_slots); do WINEPREFIX=$p wineserver -k 2>/dev/null; done
  true
  ;;
*)
  echo "usage: $0 prepare|run|stop BASE ..." >&2
  exit 2
  ;;
esac

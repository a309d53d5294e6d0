#!/usr/bin/env bash
# The press log where nothing can be written: the log made immutable by the host, since
# Wine lets root write a read-only file. The flag is set only around one short run of
# the check and cleared whatever happens.
# usage: immutable_log.sh WINE_RUN PROGRAM   (KVB_WINEPREFIX: the test prefix)
set -u
wine_run=$1
program=$2
log=$KVB_WINEPREFIX/drive_c/windows/AUTOLNCH.LOG

locked=
unlock() {
  if [ -n "$locked" ]; then
    chattr -i "$locked"
    locked=
  fi
}
trap unlock EXIT
trap 'unlock; exit 1' INT TERM HUP
# A run stopped before its clean-up may have left the flag behind.
[ -e "$log" ] && chattr -i "$log" 2>/dev/null

role() {
  timeout 60 "$wine_run" "$program" --child "$@"
}

if ! role log_prepare; then
  echo "preparing failed"
  exit 1
fi
if ! chattr +i "$log"; then
  echo "the immutable flag cannot be set here"
  role log_cleanup
  exit 77
fi
locked=$log
role log_check
rc=$?
unlock
role log_cleanup
if [ $rc = 0 ]; then
  echo "immutable log: passed"
else
  echo "immutable log: failed ($rc)"
fi
exit $rc

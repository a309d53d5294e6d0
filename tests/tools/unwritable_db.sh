#!/usr/bin/env bash
# kvbreg on a database that can be read and not written: the file made immutable by the
# host, since Wine lets root write a read-only file. The flag is set only around one short
# run of the check and cleared whatever happens.
# usage: unwritable_db.sh WINE_RUN PROGRAM   (KVB_WINEPREFIX: the test prefix)
set -u
wine_run=$1
program=$2
db=$KVB_WINEPREFIX/drive_c/windows/AUTOLNCH.REG

. "$(dirname "$0")/../support/immutable_flag.sh"
# A run stopped before its clean-up may have left the flag behind.
[ -e "$db" ] && chattr -i "$db" 2>/dev/null

role() {
  timeout 120 "$wine_run" "$program" --child "$@"
}

if ! role unwritable_prepare; then
  echo "preparing failed"
  exit 1
fi
if ! chattr +i "$db"; then
  echo "the immutable flag cannot be set here"
  role unwritable_cleanup
  exit 77
fi
locked=$db
role unwritable_check
rc=$?
unlock
role unwritable_cleanup
if [ $rc = 0 ]; then
  echo "unwritable database: passed"
else
  echo "unwritable database: failed ($rc)"
fi
exit $rc

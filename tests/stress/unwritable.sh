#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The database where nothing can be written: the file made immutable, and the Windows
# directory made immutable with and without the file in it. Wine lets root write a
# read-only file, so the host's immutable flag stands in for it; it is set only around
# one short run of the check and cleared whatever happens.
# usage: unwritable.sh WINE_RUN PROGRAM   (KVB_WINEPREFIX: the test prefix)
set -u
wine_run=$1
program=$2
windir=$KVB_WINEPREFIX/drive_c/windows
db=$windir/AUTOLNCH.REG

. "$(dirname "$0")/../support/immutable_flag.sh"
# A run stopped before its clean-up may have left a flag behind.
chattr -i "$windir" 2>/dev/null
[ -e "$db" ] && chattr -i "$db" 2>/dev/null

role() {
  timeout 40 "$wine_run" "$program" --child "$@"
}

failed=0
# check CASE TARGET: prepares the case, makes TARGET immutable, checks, undoes it.
check() {
  if ! role prepare "$1"; then
    echo "$1: preparing failed"
    failed=1
    return
  fi
  if ! chattr +i "$2"; then
    echo "the immutable flag cannot be set here"
    exit 77
  fi
  locked=$2
  role check "$1"
  rc=$?
  unlock
  if [ $rc = 0 ]; then
    echo "$1: passed"
  else
    echo "$1: failed ($rc)"
    failed=1
  fi
}

check readonly "$db"
check windir_nofile "$windir"
check windir_file "$windir"
role prepare windir_nofile
exit $failed

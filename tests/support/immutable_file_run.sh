#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# One check on a file of the Windows directory, or the directory itself, that can be read
# and not written: made immutable by the host, since Wine lets root write a read-only file.
# The flag is set only around one short run of the check and cleared whatever happens.
# usage: immutable_file_run.sh FILE ROLE WHAT WINE_RUN PROGRAM   (KVB_WINEPREFIX: the test prefix)
#   FILE the file's name in the Windows directory, or "." for the directory; the program's
#   child roles ROLE_prepare, ROLE_check and ROLE_cleanup make it, check, and put it back;
#   WHAT names the check.
set -u
file=$KVB_WINEPREFIX/drive_c/windows/$1
prefix=$2
what=$3
wine_run=$4
program=$5

. "$(dirname "$0")/immutable_flag.sh"
# A run stopped before its clean-up may have left the flag behind.
[ -e "$file" ] && chattr -i "$file" 2>/dev/null

role() {
  timeout 120 "$wine_run" "$program" --child "$@"
}

if ! role "${prefix}_prepare"; then
  echo "preparing failed"
  exit 1
fi
if ! chattr +i "$file"; then
  echo "the immutable flag cannot be set here"
  role "${prefix}_cleanup"
  exit 77
fi
locked=$file
role "${prefix}_check"
rc=$?
unlock
role "${prefix}_cleanup"
if [ $rc = 0 ]; then
  echo "$what: passed"
else
  echo "$what: failed ($rc)"
fi
exit $rc

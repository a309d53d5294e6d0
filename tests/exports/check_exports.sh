#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The DLL's machine (x86 or x64, as built), its export table (names and ordinals from 2,
# undecorated, the same in both; no "...A" aliases) and its imports (Windows system DLLs only, so that no
# runtime DLL has to ship beside it).
# usage: check_exports.sh DLL x86|x64 OBJDUMP
set -u
dll=$1 arch=$2 objdump=$3
dump=$("$objdump" -p "$dll") || { echo "objdump failed"; exit 1; }
fail=0
case $arch in
  x86) want_format=pei-i386 ;;
  x64) want_format=pei-x86-64 ;;
  *) echo "unknown machine $arch"; exit 2 ;;
esac
format=$(printf '%s\n' "$dump" | sed -n 's/.*file format \(.*\)$/\1/p' | head -1)
if [ "$format" != "$want_format" ]; then echo "file format $format, want $want_format"; fail=1; fi
want="2 InstallLaunchApp
3 RegisterLaunchApp
4 UnregisterLaunchApp
5 PushLaunchPending
6 SetPollingState
7 IsAppAlone
8 CheckPollingState
9 LaunchApplication
10 LaunchExe
11 UpdateButtonSupport
12 InstallLaunchAppW
13 RegisterLaunchAppW
14 UnregisterLaunchAppW
15 PushLaunchPendingW
16 IsAppAloneW
17 LaunchApplicationW
18 LaunchExeW
19 LaunchApplicationEx
20 LaunchApplicationExW
21 GetButtonPress
22 GetButtonPressW"
# "[   k] Name" in the name table gives the index into the address table; ordinal = base + k.
base=$(printf '%s\n' "$dump" | awk '/^Ordinal Base/ {print $3; exit}')
got=$(printf '%s\n' "$dump" | awk -v base="$base" '
  /^\[Ordinal\/Name Pointer\] Table/ {on=1; next}
  on && /^\t\[/ {gsub(/[\[\]]/, ""); print $1 + base, $2; next}
  on && !/^\t/ {on=0}' | sort -n)
if [ "$got" != "$want" ]; then
  echo "exports differ:"; echo "want:"; echo "$want"; echo "got:"; echo "$got"; fail=1
fi
if printf '%s\n' "$dump" | grep -q '^\s*\[ *[0-9]*\] +base\[ *1\]'; then echo "ordinal 1 is exported"; fail=1; fi
allowed='^(KERNEL32|USER32|ADVAPI32|ole32|OLEAUT32|SHELL32|msvcrt)\.dll$'
imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print $3}')
for d in $imports; do
  if ! printf '%s\n' "$d" | grep -qiE "$allowed"; then echo "imports a non-system DLL: $d"; fail=1; fi
done
[ $fail = 0 ] && echo "$arch exports and imports as expected: $(echo $imports)"
exit $fail

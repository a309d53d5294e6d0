#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Creates (once) and prepares the Wine prefix the tests share.
# usage: wine-prefix.sh PREFIX [PROGRAM.exe=VERSION ...]
#   VERSION is one of Wine's names: win95, win98, nt40, winxp, win10 ...
#   KVB_WINEARCH=win64 makes a 64-bit prefix (which runs 32-bit programs too); win32 when unset.
#   KVB_DEFAULT_WINDOWS_VERSION: the version every other program sees (Wine's own default when unset).
set -eu
export WINEPREFIX=$1; shift
export WINEARCH=${KVB_WINEARCH:-win32} WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
# A server left from an earlier run (kept alive below) would never let `wineserver -w` return.
wineserver -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
fi
reg=$WINEPREFIX/kvb-setup.reg
{
  echo 'REGEDIT4'
  echo
  # Real, invisible windows without an X server.
  echo '[HKEY_CURRENT_USER\Software\Wine\Drivers]'
  echo '"Graphics"="null"'
  echo
  # A crashing program must fail its test, not start the debugger and hang the run.
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]'
  echo '"Debugger"=""'
  echo '"Auto"="0"'
  if [ -n "${KVB_DEFAULT_WINDOWS_VERSION:-}" ]; then
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine]'
    echo "\"Version\"=\"$KVB_DEFAULT_WINDOWS_VERSION\""
  fi
  for pair in "$@"; do
    echo
    echo "[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\${pair%%=*}]"
    echo "\"Version\"=\"${pair#*=}\""
  done
} > "$reg"
wine regedit /S "$(winepath -w "$reg")"
wineserver -w
# Keep one wineserver (and the services the first program starts) alive for the whole run,
# with no inherited output, so that each test neither pays for a start nor is held open by them.
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1

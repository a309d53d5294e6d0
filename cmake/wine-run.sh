#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one Windows program under Wine in the test prefix of the build tree.
# KVB_WINEPREFIX and KVB_WINEARCH are set by CTest; by hand they default to ./wineprefix
# and win32 (win64 for a 64-bit prefix, which runs programs of both bitnesses).
export WINEPREFIX=${KVB_WINEPREFIX:-$PWD/wineprefix}
export WINEARCH=${KVB_WINEARCH:-win32}
export WINEDEBUG=${WINEDEBUG:--all}
# winemenubuilder would write menu entries into the host's home when a shortcut is saved.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec wine "$@"

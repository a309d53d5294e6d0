#!/usr/bin/env bash
# Runs one Windows program under Wine in the test prefix of the build tree.
# KVB_WINEPREFIX is set by CTest; by hand it defaults to ./wineprefix.
export WINEPREFIX=${KVB_WINEPREFIX:-$PWD/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# winemenubuilder would write menu entries into the host's home when a shortcut is saved.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml=${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"
exec wine "$@"

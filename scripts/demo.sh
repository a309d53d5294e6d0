#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the DLL and its demo, then tells the library's story end to end under Wine. The
# build's output, and Wine's own messages, go to log files: the story is all that is shown.
set -eu
cd "$(dirname "$0")/.."
# Wine names the host's files in the locale's character set: without one (a bare CI
# environment) a folder named outside ASCII cannot be made, and has no short (8.3) name.
[ -n "${LC_ALL:-}${LC_CTYPE:-}${LANG:-}" ] || export LANG=C.UTF-8
mkdir -p build
build_log=$PWD/build/demo-build.log
wine_log=$PWD/build/demo-wine.log
echo "Building the DLL, its tools and the demo, 32- and 64-bit (output in build/demo-build.log) ..."
if ! bash scripts/build.sh >"$build_log" 2>&1; then
  echo "The build failed; the end of build/demo-build.log:"
  tail -n 30 "$build_log"
  exit 1
fi
prefix="$PWD/build/demo-prefix"
# The demo runs in the still-image era (winxp); its polling part runs as a copy that
# sees an older Windows (nt40), where the legacy button manager is told by broadcast.
if ! bash cmake/wine-prefix.sh "$prefix" kvbdemo.exe=winxp kvbdemo_nt40.exe=nt40 rundll32.exe=winxp >"$wine_log" 2>&1; then
  echo "The demo's Wine prefix could not be made; see build/demo-wine.log"
  exit 1
fi
status=0
(cd build/bin && KVB_WINEPREFIX="$prefix" ../../cmake/wine-run.sh kvbdemo.exe 2>>"$wine_log") || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
[ $status = 0 ] || echo "The demo ended with exit code $status; Wine's own messages are in build/demo-wine.log"
exit $status

#!/usr/bin/env bash
# Builds the DLL and its demo, then tells the library's story end to end under Wine.
set -eu
cd "$(dirname "$0")/.."
bash scripts/build.sh
prefix="$PWD/build/demo-prefix"
# The demo runs in the still-image era (winxp); its polling part runs as a copy that
# sees an older Windows (nt40), where the legacy button manager is told by broadcast.
bash cmake/wine-prefix.sh "$prefix" kvbdemo.exe=winxp kvbdemo_nt40.exe=nt40 rundll32.exe=winxp
status=0
(cd build/bin && KVB_WINEPREFIX="$prefix" ../../cmake/wine-run.sh kvbdemo.exe) || status=$?
WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true
exit $status

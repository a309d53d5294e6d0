#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what the build and the tests need on Debian 12, when it is missing.
set -eu
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
need=()
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
[ -d /usr/src/googletest ] || need+=(googletest)
command -v cppcheck >/dev/null || need+=(cppcheck)
# Microsoft-format tools: the import library for Microsoft's linker (llvm-dlltool), and the
# SDK test's caller built as Microsoft's compiler and linker build one (clang, lld-link).
command -v clang >/dev/null || need+=(clang)
command -v lld-link >/dev/null || need+=(lld)
{ command -v llvm-dlltool >/dev/null && command -v llvm-readobj >/dev/null; } || need+=(llvm)
# The release: the zip (zip, and unzip for its tests), its Authenticode signatures
# (osslsigncode; openssl makes the tests' throwaway certificates) and the PDB test (llvm-pdbutil,
# of llvm above).
command -v zip >/dev/null || need+=(zip)
command -v unzip >/dev/null || need+=(unzip)
# The signing test's own time-stamp authority (-TSA-certs) came with osslsigncode 2.9, which
# Debian 12 has in bookworm-backports (its own is 2.5).
osslsigncode_new() {
  osslsigncode --version 2>/dev/null |
    awk 'NR == 1 { split($2, v, "."); ok = v[1] > 2 || (v[1] == 2 && v[2] >= 9) } END { exit !ok }'
}
command -v openssl >/dev/null || need+=(openssl)
command -v llvm-pdbutil >/dev/null || need+=(llvm)
# The SDK test builds a consumer through its pkg-config file.
command -v pkg-config >/dev/null || need+=(pkg-config)
# The example setup programs' tests build an NSIS installer and a Windows Installer package
# (wixl and msibuild, of msitools).
command -v makensis >/dev/null || need+=(nsis)
command -v wixl >/dev/null || need+=(wixl)
command -v msibuild >/dev/null || need+=(msitools)
# The SDK's HTML reference, made from the public header's comments.
command -v doxygen >/dev/null || need+=(doxygen)
# Locale sources, for the test that runs under a double-byte ANSI code page.
[ -f /usr/share/i18n/locales/ja_JP ] || need+=(locales)
{ command -v wine >/dev/null && dpkg -s wine32:i386 >/dev/null 2>&1; } || need+=(wine wine32:i386)
# The 64-bit loader: a win64 prefix runs the 64-bit programs beside the 32-bit ones.
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
# and its preloader, which Debian only suggests. Without it the 64-bit loader claims the
# address of the shared user data (0x7ffe0000) only after the C heap has been placed, at
# random within 1 GB above the loader; about one 64-bit start in 10,000 finds the heap there
# and ends before the program runs (CreateProcess: error 1359). The preloader claims it first.
[ -x /usr/lib/wine/wine64-preloader ] || need+=(wine64-preloader)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || as_root dpkg --add-architecture i386
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends "${need[@]}" ca-certificates >/dev/null
fi
if ! osslsigncode_new; then
  echo "installing: osslsigncode (bookworm-backports)"
  export DEBIAN_FRONTEND=noninteractive
  list=/etc/apt/sources.list.d/kvb-bookworm-backports.list
  [ -f "$list" ] || echo 'deb http://deb.debian.org/debian bookworm-backports main' | as_root tee "$list" >/dev/null
  as_root apt-get update -qq
  as_root apt-get install -y -qq --no-install-recommends -t bookworm-backports osslsigncode >/dev/null
fi

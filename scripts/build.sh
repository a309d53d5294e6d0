#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds everything, from the same sources for both bitnesses: the x86 set
# into ./build (the DLL lands in build/bin), the x86-64 set into ./build/x64 (build/x64/bin).
# Each tree is told where the other is: the 32-bit one lays out the SDK with the 64-bit half,
# the 64-bit one runs the cross-bitness tests with the 32-bit programs. KVB_BUILD_JOBS: the
# compilers run at once (as many as there are CPUs when unset).
set -eu
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKVB_X64_DIR="$PWD/build/x64" "$@" >/dev/null
cmake --build build -j"${KVB_BUILD_JOBS:-$(nproc)}"
cmake -S . -B build/x64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DKVB_X86_DIR="$PWD/build" "$@" >/dev/null
cmake --build build/x64 -j"${KVB_BUILD_JOBS:-$(nproc)}"

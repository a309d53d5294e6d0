# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit Windows: clang and lld, the MinGW-w64 runtime (cmake/clang-mingw.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KVB_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/clang-mingw.cmake)

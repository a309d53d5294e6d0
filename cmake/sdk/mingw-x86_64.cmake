# SPDX-License-Identifier: MIT
# A CMake toolchain file for 64-bit Windows programs built with MinGW-w64 (the
# x86_64-w64-mingw32 compilers that Debian, Ubuntu and Fedora ship), for a project that
# takes the kvbreg32 SDK:
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<the SDK>/cmake/mingw-x86_64.cmake -DCMAKE_PREFIX_PATH=<the SDK>
# Libraries and headers come from the toolchain's root only; packages (the SDK's CMake
# package) from there and from CMAKE_PREFIX_PATH, so that an SDK unpacked anywhere is found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

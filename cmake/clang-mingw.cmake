# SPDX-License-Identifier: MIT
# Cross-compiling for Windows with clang and lld against the MinGW-w64 runtime and GCC 12's
# posix-thread C++ library, for KVB_MINGW_TRIPLET (set by cmake/mingw-i686.cmake or
# cmake/mingw-x86_64.cmake). clang writes CodeView and lld a PDB, which Windows debuggers
# read. Left to itself clang takes the host's C++ headers (/usr/include/c++) and the
# runtime's stub crtbegin.o, which registers no unwind tables (a 32-bit throw then ends the
# program): GCC's own folders are named here, first.
set(CMAKE_SYSTEM_NAME Windows)
set(KVB_GCC_DIR /usr/lib/gcc/${KVB_MINGW_TRIPLET}/12-posix)
string(REPLACE "-mingw32" "-windows-gnu" target ${KVB_MINGW_TRIPLET})
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${target})
set(CMAKE_CXX_COMPILER_TARGET ${target})
set(CMAKE_RC_COMPILER ${KVB_MINGW_TRIPLET}-windres)
# The binutils of the triplet for the steps that name them (import libraries, the tests'
# dumps); the archives and the strip are LLVM's, which know the objects clang writes.
set(CMAKE_DLLTOOL ${KVB_MINGW_TRIPLET}-dlltool)
set(CMAKE_OBJDUMP ${KVB_MINGW_TRIPLET}-objdump)
set(CMAKE_NM ${KVB_MINGW_TRIPLET}-nm)
set(CMAKE_OBJCOPY llvm-objcopy)
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
# Debug information (-g) as CodeView, which lld writes into the PDB.
set(CMAKE_C_FLAGS_INIT "-gcodeview")
set(CMAKE_CXX_FLAGS_INIT "-gcodeview -nostdinc++ -isystem ${KVB_GCC_DIR}/include/c++ -isystem ${KVB_GCC_DIR}/include/c++/${KVB_MINGW_TRIPLET} -isystem ${KVB_GCC_DIR}/include/c++/backward")
# -B: GCC's crtbegin.o and crtend.o; the posix-thread unwinder needs winpthreads. A link is
# given the compile flags too, which it has no use for.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument -fuse-ld=lld -B${KVB_GCC_DIR} -L${KVB_GCC_DIR} -lpthread")
endforeach()
set(CMAKE_FIND_ROOT_PATH /usr/${KVB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Test programs run under Wine in the build tree's own prefix (64-bit for the x86-64 build).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)

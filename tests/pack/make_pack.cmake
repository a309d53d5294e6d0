# SPDX-License-Identifier: MIT
# Lays out the test pack and zips it: KVB_PACK_OUT/KVB_PACK_NAME.zip, which unpacks into
# the folder KVB_PACK_NAME holding
#   run-tests.cmd, kvbpackrun.exe, README.txt, VERSION.txt, LICENSE
#   x86\tests.txt, x86\versions.txt, x86\bin\...   the 32-bit tree's programs (KVB_PACK_X86)
#   x64\tests.txt, x64\bin\...   the 64-bit tree's (KVB_PACK_X64, when given)
# The files that ship (kvbreg32.dll, kvbreg.exe, kvbenrol.exe, and the copies of them beside
# the fake sti.dll) go in as the build left them, byte for byte the ones the suite tested,
# each with its PDB beside it where the tree has one; every other program and DLL but the
# installers is stripped (KVB_PACK_X86_STRIP, KVB_PACK_X64_STRIP). What is no test's (the
# demo, the benchmark, import libraries, other debug files) stays out.
foreach(var KVB_PACK_SOURCE KVB_PACK_LICENSE KVB_PACK_VERSION KVB_PACK_RUNNER KVB_PACK_X86 KVB_PACK_X86_STRIP
        KVB_PACK_NAME KVB_PACK_OUT)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "make_pack.cmake: ${var} is not set")
  endif()
endforeach()
set(stage ${KVB_PACK_OUT}/${KVB_PACK_NAME})
file(REMOVE_RECURSE ${stage})
file(REMOVE ${KVB_PACK_OUT}/${KVB_PACK_NAME}.zip)
file(MAKE_DIRECTORY ${stage})

set(trees x86=${KVB_PACK_X86})
if(KVB_PACK_X64)
  list(APPEND trees x64=${KVB_PACK_X64})
endif()
foreach(pair ${trees})
  string(REGEX MATCH "^[^=]*" arch "${pair}")
  string(REGEX REPLACE "^[^=]*=" "" tree "${pair}")
  if(arch STREQUAL x64)
    set(strip ${KVB_PACK_X64_STRIP})
  else()
    set(strip ${KVB_PACK_X86_STRIP})
  endif()
  if(NOT EXISTS ${tree}/pack/tests-${arch}.txt OR NOT EXISTS ${tree}/bin/kvbreg32.dll)
    message(FATAL_ERROR "the ${arch} tree ${tree} is not built with its tests: run scripts/build.sh first")
  endif()
  file(COPY ${tree}/bin/ DESTINATION ${stage}/${arch}/bin
    PATTERN "*.a" EXCLUDE PATTERN "*.debug" EXCLUDE PATTERN "*.pdb" EXCLUDE PATTERN "kvbdemo*" EXCLUDE
    PATTERN "kvbbench*" EXCLUDE)
  set(shipped_hashes "")
  foreach(shipped kvbreg32.dll kvbreg.exe kvbenrol.exe)
    file(SHA256 ${tree}/bin/${shipped} hash)
    list(APPEND shipped_hashes ${hash})
    string(REGEX REPLACE "\\.[a-z]+$" ".pdb" pdb ${shipped})
    if(EXISTS ${tree}/bin/${pdb})
      file(COPY_FILE ${tree}/bin/${pdb} ${stage}/${arch}/bin/${pdb})
    endif()
  endforeach()
  file(COPY_FILE ${tree}/pack/tests-${arch}.txt ${stage}/${arch}/tests.txt)
  file(COPY_FILE ${tree}/pack/versions-${arch}.txt ${stage}/${arch}/versions.txt)
  file(GLOB_RECURSE binaries ${stage}/${arch}/bin/*.exe ${stage}/${arch}/bin/*.dll)
  # Not the installers in bin/setup: an NSIS installer's data follows its image, and a
  # stripped one no longer finds it.
  list(FILTER binaries EXCLUDE REGEX "/bin/setup/")
  foreach(binary ${binaries})
    # A strip would rewrite a shipped file (its checksum, and with a signature its
    # certificate table), so that the pack no longer held what ships.
    file(SHA256 ${binary} hash)
    list(FIND shipped_hashes ${hash} at)
    if(at EQUAL -1)
      execute_process(COMMAND ${strip} --strip-all ${binary} COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()
endforeach()

file(COPY_FILE ${KVB_PACK_RUNNER} ${stage}/kvbpackrun.exe)
execute_process(COMMAND ${KVB_PACK_X86_STRIP} --strip-all ${stage}/kvbpackrun.exe COMMAND_ERROR_IS_FATAL ANY)
# The runner and the notes are read on Windows: CR LF line ends.
foreach(pair run-tests.cmd=run-tests.cmd pack-readme.md=README.txt)
  string(REGEX REPLACE "=.*" "" from "${pair}")
  string(REGEX REPLACE ".*=" "" to "${pair}")
  file(READ ${KVB_PACK_SOURCE}/${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${to} "${text}")
endforeach()
file(WRITE ${stage}/VERSION.txt "kvbreg32 test pack ${KVB_PACK_VERSION}\r\n")
file(COPY_FILE ${KVB_PACK_LICENSE} ${stage}/LICENSE)

execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${KVB_PACK_NAME}.zip --format=zip ${KVB_PACK_NAME}
  WORKING_DIRECTORY ${KVB_PACK_OUT} COMMAND_ERROR_IS_FATAL ANY)
file(SIZE ${KVB_PACK_OUT}/${KVB_PACK_NAME}.zip size)
math(EXPR mb "${size} / 1048576")
message(STATUS "Test pack: ${KVB_PACK_OUT}/${KVB_PACK_NAME}.zip (${size} bytes, about ${mb} MB)")

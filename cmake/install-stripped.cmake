# SPDX-License-Identifier: MIT
# Run at install time (and so for the release zip) on one installed program or DLL,
# KVB_STRIP_FILE, with KVB_OBJCOPY: moves its debug information into FILE.debug beside it
# and leaves the file stripped, naming FILE.debug in its .gnu_debuglink section (where gdb
# and other debuggers look). objcopy stamps a PE file it writes with the current time
# unless SOURCE_DATE_EPOCH says otherwise: both files keep the time of the link, so that
# every install of one build is the same, byte for byte.
get_filename_component(dir ${KVB_STRIP_FILE} DIRECTORY)
get_filename_component(name ${KVB_STRIP_FILE} NAME)

# The PE header's TimeDateStamp: 8 bytes into the header that e_lfanew (offset 0x3C) points at.
function(kvb_read_le32 file offset out)
  file(READ ${file} hex OFFSET ${offset} LIMIT 4 HEX)
  string(REGEX REPLACE "^(..)(..)(..)(..)$" "0x\\4\\3\\2\\1" hex "${hex}")
  math(EXPR value "${hex}")
  set(${out} ${value} PARENT_SCOPE)
endfunction()
kvb_read_le32(${KVB_STRIP_FILE} 60 header)
math(EXPR stamp_offset "${header} + 8")
kvb_read_le32(${KVB_STRIP_FILE} ${stamp_offset} linked)
set(ENV{SOURCE_DATE_EPOCH} ${linked})

execute_process(COMMAND ${KVB_OBJCOPY} --only-keep-debug ${name} ${name}.debug
                WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${KVB_OBJCOPY} --strip-all --add-gnu-debuglink=${name}.debug ${name}
                WORKING_DIRECTORY ${dir} COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "Stripped: ${KVB_STRIP_FILE} (debug information in ${name}.debug)")

# SPDX-License-Identifier: MIT
# Run by CPack after it has made the archive (CPACK_POST_BUILD_SCRIPTS): writes SHA256SUMS
# beside it, one "HASH  NAME" line per file made, the form `sha256sum -c SHA256SUMS` checks.
# The files named are still in CPack's work folder, copied from there unchanged into
# CPACK_PACKAGE_DIRECTORY (cpack -B, or the folder it runs in).
set(sums "")
foreach(package ${CPACK_PACKAGE_FILES})
  file(SHA256 ${package} hash)
  get_filename_component(name ${package} NAME)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
